/*
 * Builds the Sections tab: a heading and hint, a container with one row per section option, and
 * below it the arrangement check boxes and a subsection-columns pop-up with an Apply button.
 * RebuildSectionRows fills the container from Settings::SectionOrder. It first adds the shown
 * sections in stored order, each with a ticked toggle, an Expanded box, a columns pop-up and a
 * drag handle, then every option missing from the order, unticked. Toggling or dragging edits a
 * shared copy of the order, stores it, bumps the panel and rebuilds the rows.
 */
#include "UI/Preferences/SectionsTab.h"

#include "Services/Settings.h"
#include "UI/Panel/SectionRowView.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"

#include <QCheckBox>

#include <memory>

namespace {

using Options = PreferencesOptions;

// Y is the row's top in the container. Index is the row's position in the stored order, -1 for a
// hidden section. Count is the number of shown rows. Kind is the section's value, which is also
// its bit in the expanded mask. OnMove is empty for hidden rows.
struct SectionRowSpec
{
    int Y = 0;
    int Index = -1;
    int Count = 0;
    QString Title;
    int Kind = 0;
    bool Enabled = false;
    std::function<void()> OnToggle;
    std::function<void(int, int)> OnMove;
};

void AddSectionRow(FlippedView *container, const SectionRowSpec &spec)
{
    // Every object name of the row's controls starts with this prefix plus the section title.
    const QString name = QStringLiteral("sections.row.") + spec.Title;
    auto *row = new SectionRowView(container);
    row->setObjectName(name);
    // Each row is SectionRowView::Pitch high; the caller advances Y by that amount per row.
    row->setGeometry(0, spec.Y, container->width(), SectionRowView::Pitch);
    row->Index = spec.Index;
    row->Count = spec.Count;
    row->Move = spec.OnMove;

    QCheckBox *toggle
        = PreferencesControls::MakeCheckbox(row, name + QStringLiteral(".toggle"), spec.Title, 0, 2, 160, spec.Enabled);
    // The callback is copied into the lambda, so the spec may go away once this function returns.
    QObject::connect(toggle, &QCheckBox::clicked, row, [onToggle = spec.OnToggle](bool) { onToggle(); });

    // Only shown sections get an Expanded box and a columns pop-up.
    if (spec.Enabled) {
        const int kind = spec.Kind;
        QCheckBox *expanded
            = PreferencesControls::MakeCheckbox(row, name + QStringLiteral(".expanded"), QStringLiteral("Expanded"),
                                                180, 2, 140, (Settings::DefaultExpandedSections() & kind) != 0);
        expanded->setToolTip(QStringLiteral("Open this section automatically when the panel appears."));
        // Every shown row has an "Expanded" box and a columns pop-up: a screen reader tells them apart by the
        // section they belong to.
        expanded->setAccessibleName(spec.Title + QStringLiteral(": Expanded"));
        QObject::connect(expanded, &QCheckBox::clicked, row, [kind](bool on) {
            // The panel reads the mask each time it is shown: no bump.
            const int mask = Settings::DefaultExpandedSections();
            // Setting or clearing only this section's bit: mask 0b0001 with kind 0b0100 becomes
            // 0b0101 when ticked, and mask & ~kind clears just that bit again.
            Settings::SetDefaultExpandedSections(on ? (mask | kind) : (mask & ~kind));
        });

        auto *columns = new PreviewPopup(row);
        columns->setObjectName(name + QStringLiteral(".columns"));
        columns->setFont(WindowFonts::Small());
        columns->addItems(Options::TitlesOf(Options::ColumnOptions()));
        columns->setGeometry(340, 1, 110, 24);
        columns->setToolTip(QStringLiteral("Columns for this section's items when expanded."));
        columns->setAccessibleName(spec.Title + QStringLiteral(": Columns"));
        // Pop-up item i stands for i + 1 columns here, in both directions: 2 stored columns select
        // item 1, and choosing item 1 stores 2.
        columns->setCurrentIndex(Settings::SubsectionColumnsFor(kind) - 1);
        QObject::connect(columns, &QComboBox::activated, row, [kind](int index) {
            // An index below zero selects no item, so nothing is stored.
            if (index < 0)
                return;
            Settings::SetSubsectionColumnsFor(kind, index + 1);
        });
    }

    // Only shown rows carry a move callback, so hidden rows get no handle.
    if (spec.OnMove) {
        // The handle sits 28 px in from the container's right edge.
        auto *handle = new StaticLabel(QStringLiteral("≡"), container->width() - 28, 3, 24, 16, row);
        handle->setObjectName(name + QStringLiteral(".handle"));
        handle->setFont(WindowFonts::System());
        // Presses on the handle start the row's drag.
        handle->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = handle->palette();
        QColor lighter = palette.color(QPalette::PlaceholderText);
        // The handle is drawn in the placeholder colour at 60% of its alpha.
        lighter.setAlphaF(lighter.alphaF() * 0.6f);
        palette.setColor(QPalette::WindowText, lighter);
        handle->setPalette(palette);
        row->setToolTip(QStringLiteral("Drag to reorder"));
    }
    // The rows are created after the container, which may already be visible, so each row is shown
    // explicitly.
    row->show();
}

}

SectionsTab::SectionsTab(QWidget *parent)
    : FlippedView(parent)
{
    auto *view = this;
    // There is one row per section option, whether shown or hidden, so the container's height is
    // fixed by the option count.
    const int rows = static_cast<int>(Options::SectionOptions().size());

    PreferencesControls::SectionLabel(view, QStringLiteral("Sections"), 16)
        ->setObjectName(QStringLiteral("sections.heading"));
    PreferencesControls::HintLabel(view,
                                   QStringLiteral("Choose which sections the panel shows, tick Expanded to open one "
                                                  "automatically, and drag a row to reorder:"),
                                   38)
        ->setObjectName(QStringLiteral("sections.hint"));

    auto *container = new FlippedView(view);
    container->setObjectName(QStringLiteral("sections.rows"));
    // The container's height is the number of options times the pitch, plus 4: six options give 6
    // × Pitch + 4.
    container->setGeometry(20, 62, 880, rows * SectionRowView::Pitch + 4);
    RebuildSectionRows(container);

    QCheckBox *rowMajor = PreferencesControls::MakeCheckbox(
        view, QStringLiteral("sections.rowMajor"), QStringLiteral("Arrange sections in rows instead of columns"), 20,
        rows * SectionRowView::Pitch + 78, 340, Settings::SectionRowMajor());
    rowMajor->setToolTip(QStringLiteral(
        "With multiple section columns, fill the order left-to-right across rows instead of down each column."));
    // Only the setting is stored; the rows are not rebuilt.
    connect(rowMajor, &QCheckBox::clicked, this, [](bool on) { Settings::SetSectionRowMajor(on); });

    QCheckBox *subRowMajor = PreferencesControls::MakeCheckbox(
        view, QStringLiteral("sections.subRowMajor"), QStringLiteral("Arrange subsections in rows instead of columns"),
        20, 314, 340, Settings::SubsectionRowMajor());
    subRowMajor->setToolTip(QStringLiteral("With multiple subsection columns, an expanded section's items run "
                                           "left-to-right across rows instead of down each column."));
    connect(subRowMajor, &QCheckBox::clicked, this, [](bool on) { Settings::SetSubsectionRowMajor(on); });

    StaticLabel *subColumnsLabel
        = PreferencesControls::FieldLabel(view, QStringLiteral("Subsection columns"), 20, 348, 160);
    subColumnsLabel->setObjectName(QStringLiteral("sections.subColumnsLabel"));
    auto *subColumns = new PreviewPopup(view);
    subColumns->setObjectName(QStringLiteral("sections.subColumns"));
    subColumnsLabel->setBuddy(subColumns);
    subColumns->setFont(WindowFonts::System());
    subColumns->addItems(Options::TitlesOf(Options::ColumnOptions()));
    subColumns->setGeometry(190, 344, 130, 25);
    // IndexOfValue turns the stored column count into the index of its pop-up item.
    subColumns->setCurrentIndex(Options::IndexOfValue(Options::ColumnOptions(), Settings::SubsectionColumns()));

    RoundedButton *apply
        = PreferencesControls::MakeButton(view, QStringLiteral("Apply to All Sections"), 330, 344, 170, 26);
    apply->setObjectName(QStringLiteral("sections.applyAll"));
    connect(apply, &QPushButton::clicked, this, [this, subColumns, container] {
        const int index = subColumns->currentIndex();
        // A pop-up with no selection, or an index past the options, applies nothing.
        if (index < 0 || index >= Options::ColumnOptions().size())
            return;
        {
            // Both changes are made inside one Settings::ChangeGroup. It is scoped to these
            // braces, so the group ends before the rows are rebuilt.
            const Settings::ChangeGroup group;
            Settings::SetSubsectionColumns(Options::ColumnOptions()[index].Value);
            Settings::ClearSubsectionOverrides();
        }
        // The rebuild makes every row's pop-up read SubsectionColumnsFor again after the overrides
        // are cleared.
        RebuildSectionRows(container);
    });
}

// Replaces every row in the container with rows built from the stored order. The callbacks of this
// rebuild share one copy of that order.
void SectionsTab::RebuildSectionRows(FlippedView *container)
{
    // The rebuild runs inside a handler of a control of one of these rows: the rows go only once it returned.
    for (SectionRowView *old : container->findChildren<SectionRowView *>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        // The old row lives on until deleteLater runs. Hiding it and clearing its name keeps a
        // lookup by name from finding it beside its replacement.
        old->setObjectName(QString());
        old->deleteLater();
    }

    // The toggle and move callbacks share this list, so persist stores exactly what they changed.
    auto order = std::make_shared<QList<int>>(Settings::SectionOrder());
    const auto &options = Options::SectionOptions();
    const auto optionFor = [&options](int kind) -> const Options::IntOption * {
        for (const auto &option : options) {
            if (option.Value == kind)
                return &option;
        }
        return nullptr;
    };
    // Only kinds that have an option count as shown. An unknown kind in the stored order gets no
    // row but keeps its place in the list.
    int shown = 0;
    for (int kind : *order) {
        if (optionFor(kind))
            ++shown;
    }

    // persist runs from inside a row control's handler and rebuilds the rows, which is why the old
    // rows are only deleted later.
    const auto persist = [this, container, order] {
        Settings::SetSectionOrder(*order);
        PreferencesControls::BumpAndNotify();
        RebuildSectionRows(container);
    };
    const auto move = [order, persist](int from, int to) {
        // The indexes come from this rebuild's rows, but check them anyway: nothing here may read out of range.
        if (from < 0 || from >= order->size() || to < 0 || to >= order->size())
            return;
        // Example: order [A, B, C] with from 0 and to 2. takeAt(0) leaves [B, C], and insert(2, A)
        // gives [B, C, A].
        const int kind = order->takeAt(from);
        order->insert(to, kind);
        persist();
    };

    int y = 0;
    for (int i = 0; i < order->size(); ++i) {
        const int kind = (*order)[i];
        const Options::IntOption *option = optionFor(kind);
        if (!option)
            continue;
        AddSectionRow(container,
                      { y, i, shown, option->Title, kind, true,
                        [order, persist, kind] {
                            // Unticking removes the kind from the order, so after the rebuild the
                            // section appears among the hidden rows.
                            order->removeOne(kind);
                            persist();
                        },
                        move });
        y += SectionRowView::Pitch;
    }
    // Hidden sections follow the shown ones, in the options' own order.
    for (const auto &option : options) {
        if (order->contains(option.Value))
            continue;
        const int kind = option.Value;
        AddSectionRow(container,
                      { y,
                        -1,
                        0,
                        option.Title,
                        kind,
                        false,
                        [order, persist, kind] {
                            // Ticking appends the kind, so a newly shown section becomes the last
                            // one.
                            order->append(kind);
                            persist();
                        },
                        {} });
        y += SectionRowView::Pitch;
    }
}
