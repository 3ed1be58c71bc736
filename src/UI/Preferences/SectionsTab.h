#pragma once

#include "UI/Widgets/FlippedView.h"

// The Sections tab of the preferences window: which sections the panel shows, in which order (rows are
// dragged), which open expanded and how many item columns each uses.
class SectionsTab : public FlippedView
{
    Q_OBJECT
public:
    explicit SectionsTab(QWidget *parent = nullptr);

private:
    void RebuildSectionRows(FlippedView *container);
};
