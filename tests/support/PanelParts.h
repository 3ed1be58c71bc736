#pragma once

#include "Services/PanelSectionKind.h"

#include <QRect>
#include <QRectF>
#include <QString>

class PanelSectionView;
class PopupPanel;
class QWidget;

// The section view of that kind in the panel's content; null when there is none.
PanelSectionView *SectionOf(const PopupPanel &panel, PanelSectionKind kind);

// Makes `count` favorites "Folder 1" … in the settings, each a folder of that name made in `home`.
void SeedFolderFavorites(const QString &home, int count);

// Where a widget, or a frame in its own coordinates, lies on the screen (global logical coordinates).
QRect OnScreen(const QWidget *widget);
QRect OnScreen(const QWidget *widget, const QRectF &frame);
