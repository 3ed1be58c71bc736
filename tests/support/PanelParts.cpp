#include "PanelParts.h"

#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"

#include <QWidget>

PanelSectionView *SectionOf(const PopupPanel &panel, PanelSectionKind kind)
{
    for (PanelSectionView *section : panel.View->Sections)
        if (section->Def->Kind == kind)
            return section;
    return nullptr;
}

QRect OnScreen(const QWidget *widget) { return OnScreen(widget, QRectF(widget->rect())); }

QRect OnScreen(const QWidget *widget, const QRectF &frame)
{
    return QRect(widget->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
}
