#pragma once

#include "Services/Settings.h"
#include "UI/Preferences/PreferencesSeams.h"
#include "UI/Widgets/FlippedView.h"

#include <QPointer>

#include <optional>

class QLineEdit;
class QTableView;
class TwoColumnTableSource;

// The Websites tab of the preferences window: the web links of the panel, in a table with an editor below. A
// website added without a name is named after its host at once and after its page title once that arrives.
// The tab works on a copy of the stored list, taken when the tab is built and at each reload.
class WebsitesTab : public FlippedView
{
    Q_OBJECT
public:
    explicit WebsitesTab(PreferencesSeams seams, QWidget *parent = nullptr);

    QLineEdit *NameField() const { return WebsiteNameField; }
    QLineEdit *UrlField() const { return WebsiteUrlField; }
    // The row loaded into the editor, -1 for none.
    int EditedRow() const { return EditedWebsiteRow; }

    void ReloadWebsites();
    // The editor filled in; the stored website of that URL, if any, is the one an update replaces.
    void Prefill(const QString &name, const QString &url);

private:
    void EditWebsiteRow(int row);
    void AddOrUpdateWebsite();
    void RemoveSelectedWebsite();
    void MoveWebsite(int from, int to);
    void PersistWebsites();
    void ApplyPageTitle(const QString &url, const QString &host, const QString &title);

    PreferencesSeams m_seams;
    QPointer<QLineEdit> WebsiteNameField;
    QPointer<QLineEdit> WebsiteUrlField;
    int EditedWebsiteRow = -1;

    QList<Settings::Website> m_websites;
    std::optional<Settings::Website> m_editedWebsite;
    TwoColumnTableSource *m_websiteSource = nullptr;
    QTableView *m_websiteTable = nullptr;
};
