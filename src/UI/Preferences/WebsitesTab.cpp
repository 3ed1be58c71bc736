/*
 * Keeps a copy of the stored website list in m_websites and shows it through a
 * TwoColumnTableSource whose Rows reads that copy. Each change edits the copy, then
 * PersistWebsites writes it with Settings::SetListUrls and reloads the table. The editor remembers
 * both the row it loaded and the entry that row held. An update replaces that row only while it
 * still holds that entry; otherwise it matches by name or appends. A website added without a name
 * is named after its host, then after its page title through the FetchPageTitle seam if that entry
 * is still untouched.
 */
#include "UI/Preferences/WebsitesTab.h"

#include "Services/Settings.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/TwoColumnTableSource.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QUrl>

namespace {

// An absolute address: it parses strictly, has a scheme, and a host unless it names a local file.
bool IsAbsoluteUrl(const QUrl &url)
{
    return url.isValid() && !url.scheme().isEmpty() && (!url.host().isEmpty() || url.scheme() == QLatin1String("file"));
}

}

WebsitesTab::WebsitesTab(PreferencesSeams seams, QWidget *parent)
    : FlippedView(parent)
    , m_seams(std::move(seams))
{
    auto *view = this;
    m_websites = Settings::ListUrls();

    m_websiteSource = new TwoColumnTableSource(view);
    // Rows reads m_websites at each Reload, so the table shows the copy as of the last persist or
    // reload.
    m_websiteSource->Rows = [this] {
        QList<TwoColumnTableSource::Row> rows;
        for (const auto &[name, url] : m_websites)
            rows.append({ name, url });
        return rows;
    };
    // The last argument makes rows draggable, with each drop handled by MoveWebsite.
    m_websiteTable = PreferencesControls::MakeListTable(
        view, QStringLiteral("websites.table"), m_websiteSource, QStringLiteral("Name"), QStringLiteral("URL"),
        QRect(20, 16, 880, 200), [this](int from, int to) { MoveWebsite(from, to); });
    m_websiteTable->setAccessibleName(QStringLiteral("Websites"));
    // Out-of-range rows are ignored inside EditWebsiteRow.
    connect(m_websiteTable, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { EditWebsiteRow(index.row()); });

    StaticLabel *nameLabel = PreferencesControls::FieldLabel(view, QStringLiteral("Name"), 20, 230, 140);
    nameLabel->setObjectName(QStringLiteral("websites.nameLabel"));
    WebsiteNameField = PreferencesControls::MakeTextField(view, QStringLiteral("websites.name"),
                                                          QStringLiteral("e.g. GitHub"), 20, 246, 150, 22);
    nameLabel->setBuddy(WebsiteNameField);
    StaticLabel *urlLabel = PreferencesControls::FieldLabel(view, QStringLiteral("URL"), 182, 230, 200);
    urlLabel->setObjectName(QStringLiteral("websites.urlLabel"));
    WebsiteUrlField = PreferencesControls::MakeTextField(view, QStringLiteral("websites.url"),
                                                         QStringLiteral("https://…"), 182, 246, 718, 22);
    urlLabel->setBuddy(WebsiteUrlField);

    const PreferencesControls::ListButtons buttons = PreferencesControls::AddListButtons(
        view, QStringLiteral("Add / Update"), [this] { AddOrUpdateWebsite(); }, [this] { RemoveSelectedWebsite(); },
        282);
    buttons.Add->setObjectName(QStringLiteral("websites.add"));
    buttons.Remove->setObjectName(QStringLiteral("websites.remove"));
    PreferencesControls::HintLabel(
        view,
        QStringLiteral("Double-click a row to edit it; drag rows to reorder. If Name is left "
                       "blank, the website's title is used."),
        314)
        ->setObjectName(QStringLiteral("websites.hint"));

    // The table stays empty until this first snapshot, taken after m_websites is filled.
    m_websiteSource->Reload();
}

void WebsitesTab::ReloadWebsites()
{
    m_websites = Settings::ListUrls();
    // An index into the list is kept only while it still designates the entry that was loaded.
    const bool stillLoaded = EditedWebsiteRow >= 0 && EditedWebsiteRow < m_websites.size() && m_editedWebsite
        && m_websites[EditedWebsiteRow] == *m_editedWebsite;
    if (!stillLoaded) {
        EditedWebsiteRow = -1;
        m_editedWebsite.reset();
    }
    m_websiteSource->Reload();
}

void WebsitesTab::Prefill(const QString &name, const QString &url)
{
    // Any earlier edit is dropped first, so only a URL found below selects a row.
    EditedWebsiteRow = -1;
    m_editedWebsite.reset();
    // This reads the stored list, not the tab's copy. If the two differ, AddOrUpdateWebsite sees
    // the remembered entry does not match its row and falls back to the name search.
    const QList<Settings::Website> websites = Settings::ListUrls();
    for (int i = 0; i < websites.size(); ++i) {
        if (websites[i].second == url) {
            EditedWebsiteRow = i;
            m_editedWebsite = websites[i];
            break;
        }
    }
    // The fields are QPointers, so a deleted field is skipped rather than used.
    if (WebsiteNameField)
        WebsiteNameField->setText(name);
    if (WebsiteUrlField)
        WebsiteUrlField->setText(url);
}

void WebsitesTab::PersistWebsites()
{
    Settings::SetListUrls(m_websites);
    m_websiteSource->Reload();
}

void WebsitesTab::EditWebsiteRow(int row)
{
    if (row < 0 || row >= m_websites.size())
        return;
    EditedWebsiteRow = row;
    m_editedWebsite = m_websites[row];
    WebsiteNameField->setText(m_websites[row].first);
    WebsiteUrlField->setText(m_websites[row].second);
}

void WebsitesTab::AddOrUpdateWebsite()
{
    QString name = WebsiteNameField->text().trimmed();
    QString url = WebsiteUrlField->text().trimmed();
    if (url.isEmpty())
        return;
    if (!url.contains(QLatin1String("://")))
        url.prepend(QStringLiteral("https://"));
    const QUrl parsed(url, QUrl::StrictMode);
    // A rejected address stores nothing and leaves the typed text in the fields.
    if (!IsAbsoluteUrl(parsed))
        return;
    QString host;
    // Only an empty name leads to the host name and the later title lookup.
    const bool lookUpTitle = name.isEmpty();
    if (lookUpTitle) {
        host = parsed.host();
        name = host;
    }
    // A nameless line is dropped when the list is read back: refuse it like an invalid address.
    if (name.isEmpty())
        return;

    int index = -1;
    // A remembered row with no remembered entry is trusted as it is. Otherwise a case-insensitive
    // name match updates: adding "docs" when "Docs" exists replaces that entry.
    if (EditedWebsiteRow >= 0 && EditedWebsiteRow < m_websites.size()
        && (!m_editedWebsite || m_websites[EditedWebsiteRow] == *m_editedWebsite)) {
        index = EditedWebsiteRow;
    } else {
        for (int i = 0; i < m_websites.size(); ++i) {
            if (m_websites[i].first.compare(name, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
    }
    // The address as typed, never a normalised form of it.
    if (index < 0)
        m_websites.append({ name, url });
    else
        m_websites[index] = { name, url };
    // The editor is cleared only after a successful store; the early returns above leave it as
    // typed.
    EditedWebsiteRow = -1;
    m_editedWebsite.reset();
    WebsiteNameField->clear();
    WebsiteUrlField->clear();
    // The entry is stored under its host name first, so the list is complete even if no title ever
    // arrives.
    PersistWebsites();

    if (lookUpTitle && m_seams.FetchPageTitle) {
        // The QPointer makes a late answer do nothing once the tab is gone. url and host are
        // captured by value for the match in ApplyPageTitle.
        m_seams.FetchPageTitle(url, [self = QPointer<WebsitesTab>(this), url, host](std::optional<QString> title) {
            if (self && title)
                self->ApplyPageTitle(url, host, *title);
        });
    }
}

void WebsitesTab::ApplyPageTitle(const QString &url, const QString &host, const QString &title)
{
    // An empty title leaves the host name in place.
    if (title.isEmpty())
        return;
    // Only an entry that still carries the host name it was given: the user may have renamed it meanwhile.
    for (auto &[name, entryUrl] : m_websites) {
        // Only the first matching entry is renamed, with one persist.
        if (entryUrl == url && name == host) {
            name = title;
            PersistWebsites();
            return;
        }
    }
}

void WebsitesTab::RemoveSelectedWebsite()
{
    // If RemoveEntry reports nothing removed, the list, editor and store stay as they were.
    if (!PreferencesControls::RemoveEntry(m_websites, PreferencesControls::SelectedRow(m_websiteTable)))
        return;
    // Rows shift after a removal, so the editor's remembered row is dropped.
    EditedWebsiteRow = -1;
    m_editedWebsite.reset();
    PersistWebsites();
}

void WebsitesTab::MoveWebsite(int from, int to)
{
    if (!PreferencesControls::MoveEntry(m_websites, from, to))
        return;
    // A move shifts indices too, so the editor forgets its row as after a removal.
    EditedWebsiteRow = -1;
    m_editedWebsite.reset();
    PersistWebsites();
}
