#pragma once

#include "Services/PanelSectionKind.h"

#include <QRect>
#include <QRectF>

class PanelSectionView;
class PopupPanel;
class QWidget;

// The section view of that kind in the panel's content; null when there is none.
PanelSectionView *SectionOf(const PopupPanel &panel, PanelSectionKind kind);

// Where a widget, or a frame in its own coordinates, lies on the screen (global logical coordinates).
QRect OnScreen(const QWidget *widget);
QRect OnScreen(const QWidget *widget, const QRectF &frame);
