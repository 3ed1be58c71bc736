#pragma once

#include <QLabel>

// A label of the windows: plain text (never rich text: labels may carry outside text), not selectable, no
// wrapping and no background of its own.
class StaticLabel : public QLabel
{
    Q_OBJECT
public:
    StaticLabel(const QString &text, int x, int y, int width, int height, QWidget *parent);
};
