/*
 * Builds one tab that edits a list of paths described by PathListOptions; it serves both the
 * folder list and the application list. PathList holds the options, the working copy of the paths,
 * and the table with its source. Reload loads the copy through Loader. Each edit (Add,
 * RemoveSelected, Move) changes the copy, then Persist saves it through Saver, calls
 * PanelData::Bump and refreshes the table. The tab and the button callbacks share the PathList
 * through a shared pointer, and FolderOptions adds check boxes, notes and a web link under the
 * table.
 */
#include "UI/Preferences/FoldersAndAppsTab.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/WebRequests.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/TwoColumnTableSource.h"
#include "UI/Widgets/LinkButton.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/DialogService.h"

#include <QCheckBox>
#include <QTableView>
#include <QUrl>

struct FoldersAndAppsTab::PathList
{
    PathListOptions Options;
    // The working copy; table rows index straight into it.
    QStringList Paths;
    TwoColumnTableSource *Source = nullptr;
    QTableView *Table = nullptr;

    void Reload()
    {
        // The copy is simply replaced: every edit has already been saved by Persist, so no pending
        // change is lost.
        Paths = Options.Loader();
        Source->Reload();
    }

    void Persist()
    {
        // The whole list is saved, then the bump marks the panel data changed, and only then is
        // the table refreshed.
        Options.Saver(Paths);
        PanelData::Bump();
        Source->Reload();
    }

    void Add()
    {
        const std::optional<QStringList> chosen = Choose();
        if (!chosen)
            return;
        // Paths grows inside the loop, so a path chosen twice in one pick is added only once.
        for (const QString &path : *chosen) {
            // The list is stored one path a line: a line feed would split the path into bogus entries.
            if (path.isEmpty() || path.contains(QLatin1Char('\n')) || Paths.contains(path))
                continue;
            Paths.append(path);
        }
        // Persist runs even when every chosen path was skipped.
        Persist();
    }

    std::optional<QStringList> Choose() const
    {
        // The application chooser takes precedence, whatever PickFolders says.
        if (Options.PickApplications) {
            DialogService::AppChoice choice;
            choice.Title = Options.ChooserTitle;
            choice.AcceptLabel = QStringLiteral("Add");
            choice.Multiple = true;
            return DialogService::Shared().ChooseApplications(choice);
        }
        DialogService::FileChoice choice;
        choice.Title = Options.ChooserTitle;
        // PickFolders picks directories, otherwise existing files, several at a time in both
        // cases.
        choice.Mode = Options.PickFolders ? DialogService::FileMode::Directory : DialogService::FileMode::ExistingFiles;
        choice.Multiple = true;
        choice.AcceptLabel = QStringLiteral("Add");
        choice.StartFolder = Options.StartFolder;
        return DialogService::Shared().ChoosePaths(choice);
    }

    void RemoveSelected()
    {
        if (PreferencesControls::RemoveEntry(Paths, PreferencesControls::SelectedRow(Table)))
            Persist();
    }

    void Move(int from, int to)
    {
        if (PreferencesControls::MoveEntry(Paths, from, to))
            Persist();
    }
};

FoldersAndAppsTab::FoldersAndAppsTab(const PathListOptions &options, PreferencesSeams seams, QWidget *parent)
    : FlippedView(parent)
    , m_seams(std::move(seams))
{
    auto *view = this;
    const QString prefix = options.PickFolders ? QStringLiteral("folders.") : QStringLiteral("apps.");
    auto list = std::make_shared<PathList>();
    m_list = list;
    list->Options = options;

    list->Source = new TwoColumnTableSource(view);
    // The Name column comes from DisplayName when it is set; otherwise PreferencesControls derives
    // it from the path.
    list->Source->Rows = [list = list.get()] {
        QList<TwoColumnTableSource::Row> rows;
        for (const QString &path : list->Paths)
            rows.append({ list->Options.DisplayName ? list->Options.DisplayName(path)
                                                    : PreferencesControls::DisplayNameOfPath(path),
                          path });
        return rows;
    };
    list->Table = PreferencesControls::MakeListTable(
        view, prefix + QStringLiteral("table"), list->Source, QStringLiteral("Name"), QStringLiteral("Path"),
        QRect(20, 16, 880, 260), [list = list.get()](int from, int to) { list->Move(from, to); });
    // The list is what the tab is about: named as the tab is.
    list->Table->setAccessibleName(options.PickFolders ? QStringLiteral("Folders") : QStringLiteral("Apps"));

    const PreferencesControls::ListButtons buttons = PreferencesControls::AddListButtons(
        view, options.AddTitle, [list] { list->Add(); }, [list] { list->RemoveSelected(); }, 290);
    buttons.Add->setObjectName(prefix + QStringLiteral("add"));
    buttons.Remove->setObjectName(prefix + QStringLiteral("remove"));

    if (options.FolderOptions) {
        QCheckBox *trash = PreferencesControls::MakeCheckbox(view, QStringLiteral("folders.showTrash"),
                                                             QStringLiteral("Show Trash as the last folder"), 20, 324,
                                                             280, Settings::ShowTrashInFolders());
        // Both boxes store their setting on the user's click alone; the program setting them does
        // not fire clicked.
        connect(trash, &QCheckBox::clicked, view, [](bool on) { Settings::SetShowTrashInFolders(on); });
        QCheckBox *browser
            = PreferencesControls::MakeCheckbox(view, QStringLiteral("folders.openInDunmarrow"),
                                                QStringLiteral("Open folders in Dunmarrow instead of the file manager"),
                                                20, 348, 300, Settings::OpenFoldersInDunmarrow());
        // Read when a folder is opened: nothing to bump.
        connect(browser, &QCheckBox::clicked, view, [](bool on) { Settings::SetOpenFoldersInDunmarrow(on); });
        PreferencesControls::HintLabel(view, QStringLiteral("Trash always opens in the file manager."), 372)
            ->setObjectName(QStringLiteral("folders.trashHint"));
        PreferencesControls::HintLabel(view, QStringLiteral("Dunmarrow is a fast, native file browser."), 392)
            ->setObjectName(QStringLiteral("folders.dunmarrowHint"));

        StaticLabel *learnMore
            = PreferencesControls::FieldLabel(view, QStringLiteral("Click here to learn more:"), 20, 412, 200);
        learnMore->setObjectName(QStringLiteral("folders.learnMore"));
        PreferencesControls::UseSecondaryColor(learnMore);
        // The label is shrunk to its text width so that the link can follow it on the same line.
        learnMore->resize(learnMore->fontMetrics().horizontalAdvance(learnMore->text()), learnMore->height());

        const QString host = QString::fromLatin1(WebRequests::DunmarrowWebHost);
        auto *link = new LinkButton(host, view);
        link->setObjectName(QStringLiteral("folders.dunmarrowLink"));
        link->setFont(WindowFonts::Small());
        link->resize(link->sizeHint());
        // One space after the label's text.
        link->move(learnMore->geometry().right() + 1 + learnMore->fontMetrics().horizontalAdvance(QLatin1Char(' ')),
                   412);
        // The link opens the host over https through the OpenUrl seam, and does nothing when that
        // seam is unset.
        connect(link, &QAbstractButton::clicked, this, [this, host] {
            if (m_seams.OpenUrl)
                m_seams.OpenUrl(QUrl(QStringLiteral("https://") + host));
        });
    }

    // The first load comes last, because Reload also refreshes the table's source, which must
    // exist by then.
    list->Reload();
}

void FoldersAndAppsTab::Reload() { m_list->Reload(); }
