#pragma once

#include <QWidget>

// A container whose children are placed from the top down by fixed frames. Qt's y already grows downwards, so
// this is a plain widget; the name keeps the windows' frames readable as "inside a flipped view".
class FlippedView : public QWidget
{
    Q_OBJECT
public:
    explicit FlippedView(QWidget *parent = nullptr);
};
