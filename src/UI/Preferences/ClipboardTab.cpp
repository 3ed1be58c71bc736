/*
 * Builds the Clipboard tab: a History heading, a pop-up of the history sizes from
 * PreferencesOptions that stores the chosen size, and a hint line.
 */
#include "UI/Preferences/ClipboardTab.h"

#include "Services/Settings.h"
#include "Services/TextNumbers.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/StaticLabel.h"

ClipboardTab::ClipboardTab(QWidget *parent)
    : FlippedView(parent)
{
    auto *view = this;
    PreferencesControls::SectionLabel(view, QStringLiteral("History"), 16)
        ->setObjectName(QStringLiteral("clipboard.heading"));
    StaticLabel *sizeLabel = PreferencesControls::FieldLabel(view, QStringLiteral("Keep at most"), 20, 46, 150);
    sizeLabel->setObjectName(QStringLiteral("clipboard.sizeLabel"));

    // sizes is held by reference and captured by reference in the handler, so the list
    // ClipboardSizeOptions returns must outlive this tab.
    const QList<int> &sizes = PreferencesOptions::ClipboardSizeOptions();
    QStringList titles;
    // Titles follow sizes one for one, so a pop-up index is also an index into sizes; for example,
    // index 2 stores sizes[2].
    for (int size : sizes)
        titles << TextNumbers::FormatInt(size) + QStringLiteral(" items");
    PreviewPopup *popup = PreferencesControls::MakePopup(view, titles, 42);
    popup->setObjectName(QStringLiteral("clipboard.size"));
    sizeLabel->setBuddy(popup);
    // A stored size no item carries shows the first item and stays stored until the user chooses.
    const qsizetype current = sizes.indexOf(Settings::ClipboardMaxItems());
    popup->setCurrentIndex(current < 0 ? 0 : static_cast<int>(current));
    // Only the user's choice fires activated, so the initial selection never overwrites the stored
    // size.
    connect(popup, &QComboBox::activated, this, [&sizes](int index) {
        if (index >= 0 && index < sizes.size())
            Settings::SetClipboardMaxItems(sizes[index]);
    });

    PreferencesControls::HintLabel(
        view, QStringLiteral("Password-manager entries (transient/concealed) are never recorded."), 74)
        ->setObjectName(QStringLiteral("clipboard.hint"));
}
