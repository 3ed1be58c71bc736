#pragma once

#include "Services/Snippet.h"
#include "UI/Widgets/FlippedView.h"

#include <QPointer>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QTableView;
class TwoColumnTableSource;

// The Snippets tab of the preferences window: the snippets the panel pastes, in a table with an editor below.
// The table shows the store's own list, which the panel changes too; it is reset whenever that list is saved,
// so that a row always designates the snippet the user sees.
class SnippetsTab : public FlippedView
{
    Q_OBJECT
public:
    explicit SnippetsTab(QWidget *parent = nullptr);

    QLineEdit *NameField() const { return SnippetNameField; }
    QPlainTextEdit *TextView() const { return SnippetTextView; }
    // The row loaded into the editor, -1 for none.
    int EditedRow() const { return EditedSnippetRow; }

    void ReloadSnippets();
    // Reloads when the panel's Snippets section changed since the last reload.
    void FollowPanelChanges();
    // The editor filled in for a new snippet.
    void Prefill(const QString &name, const QString &text);

private:
    void EditSnippetRow(int row);
    void AddOrUpdateSnippet();
    void RemoveSelectedSnippet();
    void MoveSnippet(int from, int to);

    QPointer<QLineEdit> SnippetNameField;
    QPointer<QPlainTextEdit> SnippetTextView;
    int EditedSnippetRow = -1;

    std::shared_ptr<SnippetList> m_snippets;
    // The snippet a double-click loaded into the editor, to tell whether EditedSnippetRow still designates it.
    std::shared_ptr<Snippet> m_editedSnippet;
    TwoColumnTableSource *m_snippetSource = nullptr;
    QTableView *m_snippetTable = nullptr;
    int m_snippetsVersion = 0;
};
