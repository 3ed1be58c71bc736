#pragma once

#include "Services/PanelSectionKind.h"

#include <QChar>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One entry of a header or row context menu: its title and what choosing it does.
struct PanelMenuEntry
{
    QString Title;
    std::function<void()> Action;
};

// A small button at a row's right end.
struct PanelItemAction
{
    QString Symbol; // symbol image name drawn on the button
    QString Title; // what the action does; the button's tooltip
    std::function<void()> Run = NoOp();

    PanelItemAction() = default;
    PanelItemAction(QString symbol, QString title, std::function<void()> run)
        : Symbol(std::move(symbol))
        , Title(std::move(title))
        , Run(run ? std::move(run) : NoOp())
    {
    }

    // The one action that does nothing, shared by every default-built button.
    static const std::function<void()> &NoOp();
};

// One row of a section, as a builder hands it over; nobody changes it afterwards. An action keeps the data
// entry it was built for, never a widget.
struct PanelItem
{
    QString Title; // the label; for a placeholder, the message
    std::optional<QString> ToolTip; // none: a title that does not fit becomes the tooltip
    std::optional<QString> PreviewImagePath; // picture shown beside the row while the pointer rests on it
    QIcon Icon; // shown instead of the symbol when not null
    QString Symbol; // symbol image name; empty for none
    std::function<void()> OnActivate; // click or keyboard activation
    QList<PanelItemAction> InlineActions;
    QList<PanelMenuEntry> ContextMenu;
    QSet<QString> StayOpenTitles; // menu titles after which the panel stays open (exact compare)
    bool Dimmed = false;
    bool StaysOpen = false;
    bool IsPlaceholder = false;
};

using PanelItemList = QList<std::shared_ptr<PanelItem>>;

// The definition of one panel section.
struct PanelSectionDef
{
    QString Title;
    QString Symbol;
    QList<PanelMenuEntry> HeaderActions;
    // Builds the section's current rows; by default a new empty list on every call.
    std::function<PanelItemList()> Items = [] { return PanelItemList(); };
    PanelSectionKind Kind = PanelSectionKind::Clipboard;
    QChar Mnemonic;
};
