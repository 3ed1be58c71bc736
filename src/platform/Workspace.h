#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The desktop's workspace: file icons, opening URLs, folders and applications, revealing files, and the window
// that had the keyboard.
class Workspace
{
public:
    // An application the desktop offers in its menus.
    struct InstalledApp
    {
        QString Name; // the entry's Name= for the current locale
        QString Path; // its .desktop file
        QIcon Icon; // null when its Icon= does not resolve
    };

    virtual ~Workspace() = default;

    // The icon the desktop shows for a path; a path that does not exist gets the generic document icon. A desktop
    // entry shows the icon its Icon= names (a theme icon or an absolute path) when that resolves. Cheap to ask on
    // every show: answers are kept until the path's kind or the icon theme changes.
    virtual QIcon IconForFile(const QString &path) = 0;
    // The standard folder picture.
    virtual QIcon FolderImage() = 0;
    // The name an application is shown by: a readable desktop entry's Name= for the current locale (Name[ll_CC],
    // Name[ll], then Name=), else the file name without its last extension.
    virtual QString AppDisplayName(const QString &path);
    // The applications whose desktop entries should be shown in menus (no NoDisplay, Hidden or other desktop's
    // entry, no missing TryExec program), sorted by name. Read afresh from the XDG application folders at each
    // call; an entry in an earlier folder hides one of the same desktop-file id in a later one.
    virtual QList<InstalledApp> InstalledApplications();
    // Opens a URL (a file: URL opens the file) with the desktop's handler; a refusal is not reported.
    virtual void OpenUrl(const QUrl &url) = 0;

    // Starts the application of a desktop entry, named by its desktop-file id ("org.example.App.desktop", looked
    // up in the XDG application folders) or by the path of its .desktop file, with each file as one argument.
    // Never through a shell. False when there is no such entry, it is hidden or its TryExec program is missing;
    // whether the program then starts is not reported.
    virtual bool LaunchDesktopEntry(const QString &idOrPath, const QStringList &files = {});

    // Shows the files selected in the desktop's file manager (org.freedesktop.FileManager1), all in one
    // request and in order; without that service, opens the first file's folder instead. Returns at once.
    virtual void RevealFiles(const QStringList &paths);
    // Opens `url` with the desktop's handler in the background; when the handler reports failure (no handler
    // for the scheme), opens `fallback` instead. Never blocks.
    virtual void OpenUrlWithFallback(const QUrl &url, const QUrl &fallback);
    // Starts a program file detached, without arguments and without a shell. False when it could not start.
    virtual bool StartProgram(const QString &path);
    // The window of another program that had the keyboard (X11 window id); 0 for none or one of ours.
    virtual quint64 FrontmostWindow();
    // Gives that window the focus again; a window that has gone costs nothing.
    virtual void ActivateWindow(quint64 window);

    static Workspace &Shared();
    // Replaces the shared workspace (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(Workspace *workspace);
};
