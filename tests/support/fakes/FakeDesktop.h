#pragma once

#include "platform/Bookmark.h"
#include "platform/DialogService.h"
#include "platform/Workspace.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>
#include <map>
#include <mutex>

// Bookmarks without a file system: a record is "FAKE:" + the path, and resolving looks the record up in a table
// the test fills. Installed while it lives. Any thread.
class FakeBookmark final : public Bookmark
{
public:
    FakeBookmark() { Bookmark::SetForTesting(this); }
    ~FakeBookmark() override { Bookmark::SetForTesting(nullptr); }

    std::optional<QByteArray> Create(const QString &path) override;
    Resolution Resolve(const QByteArray &record) override;

    // The record Create makes for `path`, as FileStore stores it (base64).
    static QString StoredTextFor(const QString &path);

    void SetResolution(const QByteArray &record, Resolution resolution);
    void SetCreateFails(bool fails);
    int ResolveCount() const;

private:
    mutable std::mutex m_mutex;
    std::map<QByteArray, Resolution> m_resolutions;
    bool m_createFails = false;
    int m_resolveCount = 0;
};

// Records what the program asked the desktop to open. Installed while it lives. Main thread.
class FakeWorkspace final : public Workspace
{
public:
    FakeWorkspace() { Workspace::SetForTesting(this); }
    ~FakeWorkspace() override { Workspace::SetForTesting(nullptr); }

    QIcon IconForFile(const QString &) override { return FileIcon; }
    QIcon FolderImage() override { return {}; }
    void OpenUrl(const QUrl &url) override
    {
        Opened.append(url);
        if (OnOpen)
            OnOpen(url);
    }

    quint64 FrontmostWindow() override { return Front; }
    void ActivateWindow(quint64 window) override { Activated.append(window); }

    QList<QUrl> Opened;
    std::function<void(const QUrl &)> OnOpen;
    quint64 Front = 0; // what FrontmostWindow answers
    QList<quint64> Activated; // every ActivateWindow, in order
    QIcon FileIcon;

    void RevealFiles(const QStringList &paths) override { Revealed.append(paths); }
    // Records the address asked for; the fallback is the real opener's business.
    void OpenUrlWithFallback(const QUrl &url, const QUrl &) override { OpenUrl(url); }
    bool StartProgram(const QString &path) override
    {
        Started.append(path);
        return true;
    }

    QList<QStringList> Revealed;
    QStringList Started;
};

// Records the alerts and answers each with a chosen button. Installed while it lives. Main thread.
class FakeDialogs final : public DialogService
{
public:
    FakeDialogs() { DialogService::SetForTesting(this); }
    ~FakeDialogs() override { DialogService::SetForTesting(nullptr); }

    int RunAlert(const Alert &alert) override
    {
        Alerts.append(alert);
        if (OnAlert)
            OnAlert(alert);
        return Answer;
    }

    std::optional<QStringList> ChoosePaths(const FileChoice &choice) override
    {
        PathChoices.append(choice);
        return ChosenPaths;
    }

    std::optional<QString> ChooseFile(const FileChoice &choice) override
    {
        FileChoices.append(choice);
        return ChosenFile;
    }

    std::optional<QString> ChooseFolder(const FileChoice &choice) override
    {
        FolderChoices.append(choice);
        return ChosenFolder;
    }

    std::optional<QStringList> ChooseApplications(const AppChoice &choice) override
    {
        AppChoices.append(choice);
        return ChosenApps;
    }

    QList<Alert> Alerts;
    int Answer = FirstButton;
    // Runs while the alert is up, e.g. to type into its accessory.
    std::function<void(const Alert &)> OnAlert;
    QList<FileChoice> PathChoices;
    // None: the chooser was cancelled.
    std::optional<QStringList> ChosenPaths;
    QList<FileChoice> FileChoices;
    QList<FileChoice> FolderChoices;
    std::optional<QString> ChosenFile;
    std::optional<QString> ChosenFolder;
    QList<AppChoice> AppChoices;
    std::optional<QStringList> ChosenApps;
};
