/*
 * Only builds a plain QWidget; it adds no behaviour of its own.
 */
#include "UI/Widgets/FlippedView.h"

FlippedView::FlippedView(QWidget *parent)
    : QWidget(parent)
{
}
