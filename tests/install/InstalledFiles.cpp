/*
 * Holds the list of files that both the install test and the package test expect, and RunProgram,
 * which runs an external tool synchronously with QProcess and returns its exit code with its
 * merged output.
 */
#include "InstalledFiles.h"

#include <QProcess>

const QStringList &ExpectedFiles()
{
    // The paths are relative to the prefix; the package test puts "./usr/" before each one.
    static const QStringList files {
        "bin/tavrenk",
        "share/tavrenk/tavrenk.svg",
        "share/tavrenk/tray-symbol.svg",
        "share/tavrenk/rail/rail-alps.heic",
        "share/tavrenk/symbols/chevron.right.svg",
        "share/applications/tavrenk.desktop",
        "share/icons/hicolor/scalable/apps/tavrenk.svg",
        "share/icons/hicolor/16x16/apps/tavrenk.png",
        "share/icons/hicolor/32x32/apps/tavrenk.png",
        "share/icons/hicolor/48x48/apps/tavrenk.png",
        "share/icons/hicolor/128x128/apps/tavrenk.png",
        "share/metainfo/com.morsquel.Tavrenk.metainfo.xml",
        "share/doc/tavrenk/README.md",
        "share/man/man1/tavrenk.1.gz",
    };
    return files;
}

Ran RunProgram(const QString &program, const QStringList &arguments, const QString &folder,
               std::chrono::milliseconds deadline)
{
    QProcess process;
    // Merged channels put the errors into Output, interleaved with the normal output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return { -1, QByteArray("cannot start ") + program.toUtf8() };
    // After a kill, waitForFinished reaps the process before readAll collects what it wrote.
    if (!process.waitForFinished(static_cast<int>(deadline.count()))) {
        process.kill();
        process.waitForFinished();
        return { -1, process.readAll() + "\n(timed out)" };
    }
    // A crash gives -1 even when an exit code is present, so -1 covers start failure, timeout and
    // crash; only the output text tells them apart.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll() };
}
