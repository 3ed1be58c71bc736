/*
 * Helpers for panel tests: finding a section view by its kind, mapping a widget's rectangle to
 * global coordinates, and seeding folder favorites that exist on disk.
 */
#include "PanelParts.h"

#include "Services/Favorite.h"
#include "Services/Settings.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"

#include <QDir>
#include <QWidget>

PanelSectionView *SectionOf(const PopupPanel &panel, PanelSectionKind kind)
{
    // Answers the first section of that kind, in the order the view holds them.
    for (PanelSectionView *section : panel.View->Sections)
        if (section->Def->Kind == kind)
            return section;
    return nullptr;
}

QRect OnScreen(const QWidget *widget) { return OnScreen(widget, QRectF(widget->rect())); }

QRect OnScreen(const QWidget *widget, const QRectF &frame)
{
    // Only the top-left corner is mapped, and the size is rounded. A frame at (2.4, 3.6) of
    // 10.5×20.4 in a widget at (100, 50) gives (102, 54) and 11×20.
    return QRect(widget->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
}

void SeedFolderFavorites(const QString &home, int count)
{
    QList<Favorite> favorites;
    for (int i = 1; i <= count; ++i) {
        Favorite favorite;
        favorite.Type = FavoriteType::Folder;
        favorite.Name = QStringLiteral("Folder %1").arg(i);
        favorite.Target = home + QLatin1Char('/') + favorite.Name;
        // Each folder is made before the setting is saved, so every target exists; a count of 0
        // saves an empty list.
        QDir().mkpath(favorite.Target);
        favorites.append(favorite);
    }
    Settings::SetFavorites(favorites);
}
