/*
 * Sets up a QLabel with plain, unselectable, unwrapped text at a fixed geometry in its parent's
 * coordinates.
 */
#include "UI/Widgets/StaticLabel.h"

StaticLabel::StaticLabel(const QString &text, int x, int y, int width, int height, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setWordWrap(false);
    setAutoFillBackground(false);
    setText(text);
    setGeometry(x, y, width, height);
}
