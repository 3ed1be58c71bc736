#pragma once

#include "platform/StatusItem.h"

#include <QPointer>
#include <QStringList>

class QMenu;

// Records what the program shows in the tray: every icon and every title with its image position.
class FakeStatusItem final : public StatusItem
{
public:
    void SetIcon(const QIcon &icon) override;
    void SetTitle(const QString &title, int imagePosition) override;
    void SetMenu(QMenu *menu) override;
    bool IsInTray() const override { return InTray; }

    QIcon Icon;
    int IconCount = 0;
    QString Title;
    int ImagePosition = ImageOnly;
    QStringList Titles;
    QPointer<QMenu> Menu;
    bool InTray = true;
};
