#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

// The desktop's workspace: file icons now; opening URLs, folders and applications join it later.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // The icon the desktop shows for a path; a path that does not exist gets the generic document icon.
    virtual QIcon IconForFile(const QString &path) = 0;
    // The standard folder picture.
    virtual QIcon FolderImage() = 0;
    // Opens a URL (a file: URL opens the file) with the desktop's handler; a refusal is not reported.
    virtual void OpenUrl(const QUrl &url) = 0;

    static Workspace &Shared();
    // Replaces the shared workspace (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(Workspace *workspace);
};
