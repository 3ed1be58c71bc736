/*
 * A modal dialog lists the installed applications, with a search field above the list. Typing
 * hides the entries whose names do not contain the text and selects the first one still shown, so
 * Return accepts it at once. Accepting collects the paths of the selected, visible entries into
 * m_chosen. "Other…" instead asks DialogService for files and takes those paths. Run builds the
 * dialog over Workspace's installed applications and returns the chosen paths, or none when the
 * user cancels. The search field passes Up, Down, PageUp and PageDown to the list, so the user can
 * move through it without leaving the field.
 */
#include "platform/ApplicationChooser.h"

#include "platform/DialogFront.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The item data slot that holds each application's path; AcceptSelection reads it back.
constexpr int PathRole = Qt::UserRole;
constexpr int IconSide = 24;

}

ApplicationChooser::ApplicationChooser(const DialogService::AppChoice &choice,
                                       const QList<Workspace::InstalledApp> &apps, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(choice.Title);
    resize(380, 440);
    auto *layout = new QVBoxLayout(this);

    Filter = new QLineEdit(this);
    Filter->setObjectName(QStringLiteral("apps.filter"));
    Filter->setPlaceholderText(QStringLiteral("Search"));
    Filter->setAccessibleName(QStringLiteral("Search"));
    Filter->setClearButtonEnabled(true);
    // The dialog watches this field's key presses so that arrow and page keys reach the list (see
    // eventFilter).
    Filter->installEventFilter(this);
    layout->addWidget(Filter);

    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("apps.list"));
    List->setAccessibleName(choice.Title);
    List->setIconSize(QSize(IconSide, IconSide));
    List->setUniformItemSizes(true);
    // ChooseOther reads this mode back to decide whether the file dialog may take several files.
    List->setSelectionMode(choice.Multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    for (const Workspace::InstalledApp &app : apps) {
        // Every name starts at the same place, also where an entry's picture is missing.
        const QIcon icon = app.Icon.isNull() ? Workspace::Shared().IconForFile(app.Path) : app.Icon;
        auto *item = new QListWidgetItem(icon, app.Name, List);
        item->setData(PathRole, app.Path);
        item->setToolTip(app.Path);
    }
    layout->addWidget(List, 1);

    auto *buttons = new QHBoxLayout();
    Other = new QPushButton(QStringLiteral("Other…"), this);
    Other->setObjectName(QStringLiteral("apps.other"));
    // Not an auto-default, so Return in the search field triggers only Accept, the default button.
    Other->setAutoDefault(false);
    buttons->addWidget(Other);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    Accept = new QPushButton(choice.AcceptLabel.isEmpty() ? QStringLiteral("OK") : choice.AcceptLabel, this);
    Accept->setObjectName(QStringLiteral("apps.accept"));
    Accept->setDefault(true);
    buttons->addWidget(Accept);
    layout->addLayout(buttons);

    connect(Filter, &QLineEdit::textChanged, this, &ApplicationChooser::ApplyFilter);
    connect(List, &QListWidget::itemSelectionChanged, this,
            [this] { Accept->setEnabled(!List->selectedItems().isEmpty()); });
    connect(List, &QListWidget::itemActivated, this, &ApplicationChooser::AcceptSelection);
    connect(Accept, &QPushButton::clicked, this, &ApplicationChooser::AcceptSelection);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Other, &QPushButton::clicked, this, &ApplicationChooser::ChooseOther);
    // Run once with empty text so the first entry starts selected and Accept enabled; with no
    // applications, Accept starts disabled.
    ApplyFilter(QString());
    Filter->setFocus();
}

std::optional<QStringList> ApplicationChooser::Run(const DialogService::AppChoice &choice)
{
    ApplicationChooser chooser(choice, Workspace::Shared().InstalledApplications());
    BringDialogToFront(chooser);
    // A dialog that ends accepted but with nothing chosen counts as no answer too.
    if (chooser.exec() != QDialog::Accepted || chooser.Chosen().isEmpty())
        return std::nullopt;
    return chooser.Chosen();
}

void ApplicationChooser::ApplyFilter(const QString &text)
{
    // For example, " edit " becomes "edit" and matches "Text Editor", because the match ignores
    // case.
    const QString wanted = text.trimmed();
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < List->count(); ++i) {
        QListWidgetItem *item = List->item(i);
        const bool shown = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // Return takes the best match at once.
    List->clearSelection();
    if (first) {
        List->setCurrentItem(first);
        first->setSelected(true);
    }
    Accept->setEnabled(first != nullptr);
}

void ApplicationChooser::AcceptSelection()
{
    QStringList paths;
    for (int i = 0; i < List->count(); ++i) {
        const QListWidgetItem *item = List->item(i);
        // Selected entries that the current filter hides are left out, so no choice the user
        // cannot see is returned.
        if (item->isSelected() && !item->isHidden())
            paths.append(item->data(PathRole).toString());
    }
    if (paths.isEmpty())
        return;
    m_chosen = paths;
    accept();
}

void ApplicationChooser::ChooseOther()
{
    DialogService::FileChoice choice;
    // Where the system installs desktop entries; any program file may be chosen as well.
    choice.StartFolder = QStringLiteral("/usr/share/applications");
    choice.NameFilters = { QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)") };
    choice.AcceptLabel = Accept->text();
    choice.Title = windowTitle();
    choice.Mode = List->selectionMode() == QAbstractItemView::ExtendedSelection ? DialogService::FileMode::ExistingFiles
                                                                                : DialogService::FileMode::ExistingFile;
    choice.Multiple = choice.Mode == DialogService::FileMode::ExistingFiles;
    const std::optional<QStringList> chosen = DialogService::Shared().ChoosePaths(choice);
    // When the file dialog is cancelled or returns nothing, the chooser stays open.
    if (!chosen || chosen->isEmpty())
        return;
    m_chosen = *chosen;
    accept();
}

bool ApplicationChooser::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down move through the list while the typing stays in the field.
    if (watched == Filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The list receives the same event, and returning true keeps the line edit from
            // handling it as well; all other events go to the base class.
            QApplication::sendEvent(List, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
