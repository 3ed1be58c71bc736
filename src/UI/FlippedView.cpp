/*
 * Forwards the parent to QWidget; the constructor adds nothing else.
 */
#include "UI/FlippedView.h"

FlippedView::FlippedView(QWidget *parent)
    : QWidget(parent)
{
}
