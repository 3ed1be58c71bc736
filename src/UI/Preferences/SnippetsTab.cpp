/*
 * Edits the snippet list loaded from SnippetStore. The table reads m_snippets through its Rows
 * callback, and a double-click loads one snippet into the name field and text editor. Add /
 * Update, Remove and drags change the list, save it and reload it from the store. The edited row
 * is tracked by its index together with the shared pointer it held, so a reload that moved or
 * replaced that snippet drops the edit instead of overwriting another one. FollowPanelChanges
 * compares the panel's Snippets version with the one seen at the last reload.
 */
#include "UI/Preferences/SnippetsTab.h"

#include "Services/PanelData.h"
#include "Services/SnippetStore.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/TwoColumnTableSource.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

SnippetsTab::SnippetsTab(QWidget *parent)
    : FlippedView(parent)
{
    auto *view = this;
    // The list is loaded before the table source exists, because the Rows callback dereferences
    // m_snippets.
    m_snippets = SnippetStore::Load();

    m_snippetSource = new TwoColumnTableSource(view);
    m_snippetSource->Rows = [this] {
        QList<TwoColumnTableSource::Row> rows;
        for (const auto &snippet : *m_snippets)
            rows.append({ snippet->Name, PreferencesControls::Preview(snippet->Text) });
        return rows;
    };
    m_snippetTable = PreferencesControls::MakeListTable(
        view, QStringLiteral("snippets.table"), m_snippetSource, QStringLiteral("Name"), QStringLiteral("Text"),
        QRect(20, 16, 880, 150), [this](int from, int to) { MoveSnippet(from, to); });
    m_snippetTable->setAccessibleName(QStringLiteral("Snippets"));
    connect(m_snippetTable, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { EditSnippetRow(index.row()); });

    StaticLabel *nameLabel = PreferencesControls::FieldLabel(view, QStringLiteral("Name"), 20, 180, 140);
    nameLabel->setObjectName(QStringLiteral("snippets.nameLabel"));
    SnippetNameField = PreferencesControls::MakeTextField(view, QStringLiteral("snippets.name"),
                                                          QStringLiteral("e.g. Email signature"), 20, 196, 180, 22);
    nameLabel->setBuddy(SnippetNameField);
    StaticLabel *textLabel
        = PreferencesControls::FieldLabel(view, QStringLiteral("Text (pasted on click)"), 20, 226, 240);
    textLabel->setObjectName(QStringLiteral("snippets.textLabel"));
    // Plain text only: a rich-text editor would keep the formatting of pasted text.
    SnippetTextView = new QPlainTextEdit(view);
    SnippetTextView->setObjectName(QStringLiteral("snippets.text"));
    textLabel->setBuddy(SnippetTextView);
    SnippetTextView->setFont(WindowFonts::System());
    SnippetTextView->setGeometry(20, 242, 880, 100);
    SnippetTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SnippetTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves focus out of the editor instead of inserting a tab character.
    SnippetTextView->setTabChangesFocus(true);

    const PreferencesControls::ListButtons buttons = PreferencesControls::AddListButtons(
        view, QStringLiteral("Add / Update"), [this] { AddOrUpdateSnippet(); }, [this] { RemoveSelectedSnippet(); },
        352);
    buttons.Add->setObjectName(QStringLiteral("snippets.add"));
    buttons.Remove->setObjectName(QStringLiteral("snippets.remove"));
    PreferencesControls::HintLabel(view, QStringLiteral("Double-click a row to edit it; drag rows to reorder."), 384)
        ->setObjectName(QStringLiteral("snippets.hint"));

    // The reload also records the Snippets version and fills the table.
    ReloadSnippets();
}

void SnippetsTab::ReloadSnippets()
{
    m_snippets = SnippetStore::Load();
    // An index into the list is kept only while it still designates the snippet that was loaded.
    const bool stillLoaded = EditedSnippetRow >= 0 && EditedSnippetRow < static_cast<int>(m_snippets->size())
        && (*m_snippets)[EditedSnippetRow] == m_editedSnippet;
    if (!stillLoaded) {
        EditedSnippetRow = -1;
        m_editedSnippet.reset();
    }
    // Recording the version means FollowPanelChanges reloads only on changes made after this
    // point.
    m_snippetsVersion = PanelData::VersionOf(PanelSectionKind::Snippets);
    m_snippetSource->Reload();
}

void SnippetsTab::FollowPanelChanges()
{
    if (PanelData::VersionOf(PanelSectionKind::Snippets) != m_snippetsVersion)
        ReloadSnippets();
}

void SnippetsTab::Prefill(const QString &name, const QString &text)
{
    // No row stays loaded, so Add / Update matches by name or adds, and never overwrites the
    // snippet loaded before.
    EditedSnippetRow = -1;
    m_editedSnippet.reset();
    if (SnippetNameField)
        SnippetNameField->setText(name);
    if (SnippetTextView)
        SnippetTextView->setPlainText(text);
}

void SnippetsTab::EditSnippetRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_snippets->size()))
        return;
    EditedSnippetRow = row;
    // The pointer is kept so that later reloads and updates can tell whether this row still holds
    // the same snippet.
    m_editedSnippet = (*m_snippets)[row];
    SnippetNameField->setText(m_editedSnippet->Name);
    SnippetTextView->setPlainText(m_editedSnippet->Text);
}

void SnippetsTab::AddOrUpdateSnippet()
{
    const QString name = SnippetNameField->text().trimmed();
    const QString text = SnippetTextView->toPlainText();
    // The name is trimmed but the text is kept as typed; if either is empty, nothing changes.
    if (name.isEmpty() || text.isEmpty())
        return;
    SnippetList &list = *m_snippets;
    std::shared_ptr<Snippet> target;
    // The target is the loaded row while it still holds the loaded snippet. Otherwise it is the
    // first snippet whose name matches, ignoring case: typing "sig" updates an existing "Sig" and
    // renames it to "sig".
    if (EditedSnippetRow >= 0 && EditedSnippetRow < static_cast<int>(list.size())
        && (!m_editedSnippet || list[EditedSnippetRow] == m_editedSnippet)) {
        target = list[EditedSnippetRow];
    } else {
        for (const auto &snippet : list) {
            if (snippet->Name.compare(name, Qt::CaseInsensitive) == 0) {
                target = snippet;
                break;
            }
        }
    }
    if (target) {
        // The snippet is changed in place through the shared pointer, so the list keeps the same
        // object at the same position.
        target->Name = name;
        target->Text = text;
    } else {
        // With no loaded row and no name match, the snippet is appended at the end.
        list.push_back(std::make_shared<Snippet>(Snippet { name, text }));
    }
    EditedSnippetRow = -1;
    m_editedSnippet.reset();
    SnippetNameField->clear();
    SnippetTextView->clear();
    // The list is saved and then reloaded from the store, so the table and later indexes follow
    // the stored list.
    SnippetStore::Save(m_snippets);
    ReloadSnippets();
}

void SnippetsTab::RemoveSelectedSnippet()
{
    // When RemoveEntry reports no removal, for example with no row selected, nothing is saved.
    if (!PreferencesControls::RemoveEntry(*m_snippets, PreferencesControls::SelectedRow(m_snippetTable)))
        return;
    EditedSnippetRow = -1;
    m_editedSnippet.reset();
    SnippetStore::Save(m_snippets);
    ReloadSnippets();
}

void SnippetsTab::MoveSnippet(int from, int to)
{
    if (!PreferencesControls::MoveEntry(*m_snippets, from, to))
        return;
    // A move shifts indexes, so the loaded row is dropped, as it is after a removal.
    EditedSnippetRow = -1;
    m_editedSnippet.reset();
    SnippetStore::Save(m_snippets);
    ReloadSnippets();
}
