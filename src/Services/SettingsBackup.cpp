#include "Services/SettingsBackup.h"

#include "Services/AppQuit.h"
#include "Services/FileStore.h"
#include "Services/ListFile.h"
#include "Services/SnippetStore.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/AtomicFile.h"
#include "platform/FileReader.h"
#include "platform/PlistValue.h"
#include "platform/Relauncher.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>

#include <array>
#include <utility>
#include <vector>

namespace {

const QString NotABackup = QStringLiteral("This file is not a Tavrenk settings backup.");

const auto &Prefixes()
{
    static const std::array<QString, 7> prefixes {
        QStringLiteral("Panel."), QStringLiteral("Clipboard."), QStringLiteral("Lists."), QStringLiteral("Trigger."),
        QStringLiteral("Timer."), QStringLiteral("Update."),    QStringLiteral("App."),
    };
    return prefixes;
}

// The text of a list file, a byte-order mark dropped; none when there is no file (a folder does not count).
// Throws on a file that exists but cannot be read.
std::optional<QString> ListFileText(const QString &path)
{
    if (QFileInfo(path).isDir())
        return std::nullopt;
    FileReader::Result file = FileReader::Read(path, FileReader::ListFileCap);
    if (file.Status == FileReader::Outcome::Missing)
        return std::nullopt;
    if (file.Status == FileReader::Outcome::Unreadable)
        throw std::runtime_error(QString(path + QStringLiteral(": ") + file.Error).toStdString());
    if (file.Bytes.startsWith("\xEF\xBB\xBF"))
        file.Bytes.remove(0, 3);
    return QString::fromUtf8(file.Bytes);
}

// Only XML and binary property lists are backups; libplist cannot read the old text form.
bool LooksLikePropertyList(const QByteArray &bytes)
{
    if (bytes.startsWith("bplist00"))
        return true;
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    return bytes.mid(i).startsWith('<');
}

// A backup's list text: none when absent, not a string or empty (the file stays as it is). An export of an
// empty (0-byte) list file carries the empty text.
std::optional<QByteArray> ListText(const PlistValue::Dict &root, const char *key)
{
    const auto it = root.find(QLatin1String(key));
    if (it == root.end() || it->second.type() != PlistValue::Type::String)
        return std::nullopt;
    QString text = it->second.stringValue();
    // The list files never start with a byte-order mark.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.isEmpty())
        return std::nullopt;
    return text.toUtf8();
}

// The failure text of an import that had already replaced some list files.
QString WithImportedLists(const QString &reason, bool snippets, bool files)
{
    if (!snippets && !files)
        return reason;
    const QString lists = snippets && files ? QStringLiteral("The snippets and the pinned files")
        : snippets                          ? QStringLiteral("The snippets")
                                            : QStringLiteral("The pinned files");
    return reason + QStringLiteral("\n\n") + lists
        + QStringLiteral(" from this backup were already imported; the rest of it was not.");
}

// The stores' caches no longer match their files: let saves through again and show what the files hold.
void ReleaseImportedLists(const QString &snippetsPath, const QString &filesPath)
{
    ListFile::Release(snippetsPath);
    ListFile::Release(filesPath);
    SnippetStore::Reload();
    FileStore::Reload();
}

template <typename Entry>
bool Decodes(const JsonListCodec<Entry> &codec, const std::optional<QByteArray> &text)
{
    return !text || codec.Decode(*text).Outcome != ListReadOutcome::Unreadable;
}

}

bool SettingsBackup::IsBackupKey(const QString &key)
{
    for (const QString &prefix : Prefixes()) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

std::optional<QString> SettingsBackup::Export(const QString &path)
{
    try {
        PlistValue::Dict settings;
        for (const auto &[key, value] : UserDefaults::Standard().PersistentDomain()) {
            if (IsBackupKey(key))
                settings.insert_or_assign(key, value);
        }
        PlistValue::Dict root;
        root.insert_or_assign(QStringLiteral("version"), PlistValue::FromInteger(1));
        root.insert_or_assign(QStringLiteral("settings"), PlistValue::FromDict(std::move(settings)));
        if (const auto snippets = ListFileText(SnippetStore::FilePath()))
            root.insert_or_assign(QStringLiteral("snippets"), PlistValue::FromString(*snippets));
        if (const auto files = ListFileText(FileStore::FilePath()))
            root.insert_or_assign(QStringLiteral("files"), PlistValue::FromString(*files));

        const QByteArray xml = PlistValue::FromDict(std::move(root)).ToXml();
        if (xml.isEmpty())
            return QStringLiteral("The backup could not be serialized.");
        // A failed write leaves any earlier file at `path` whole.
        return AtomicFile::WriteWithDirectFallback(path, xml);
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
}

std::optional<QString> SettingsBackup::Import(const QString &path, QString *failurePath)
{
    try {
        const FileReader::Result file = FileReader::Read(path, FileReader::SettingsBackupCap);
        if (file.TooLarge)
            return NotABackup;
        if (file.Status != FileReader::Outcome::Read)
            return QStringLiteral("The file could not be read.");
        const QByteArray &bytes = file.Bytes;
        if (!LooksLikePropertyList(bytes))
            return NotABackup;
        const auto parsed = PlistValue::Parse(bytes);
        if (!parsed || parsed->type() != PlistValue::Type::Dict)
            return NotABackup;
        const PlistValue::Dict &root = parsed->dictValue();
        const auto version = root.find(QStringLiteral("version"));
        // Any number passes; its value is not compared.
        if (version == root.end()
            || (version->second.type() != PlistValue::Type::Integer && version->second.type() != PlistValue::Type::Real
                && version->second.type() != PlistValue::Type::Bool))
            return NotABackup;

        // Everything is checked before anything changes, so a garbled backup cannot replace good lists.
        const auto snippets = ListText(root, "snippets");
        const auto files = ListText(root, "files");
        if (!Decodes(TavrenkJsonContext::Default().ListSnippet, snippets))
            return QStringLiteral("The snippets in this backup could not be read.");
        if (!Decodes(TavrenkJsonContext::Default().ListFileEntry, files))
            return QStringLiteral("The pinned files in this backup could not be read.");

        const QString snippetsPath = SnippetStore::FilePath();
        const QString filesPath = FileStore::FilePath();
        bool wroteSnippets = false;
        bool wroteFiles = false;
        const auto fail = [&](const QString &reason) {
            if (wroteSnippets || wroteFiles)
                ReleaseImportedLists(snippetsPath, filesPath);
            return WithImportedLists(reason, wroteSnippets, wroteFiles);
        };
        if (snippets) {
            if (const auto error = ListFile::WriteEvenIfHeld(snippetsPath, *snippets))
                return fail(*error);
            wroteSnippets = true;
        }
        if (files) {
            if (const auto error = ListFile::WriteEvenIfHeld(filesPath, *files))
                return fail(*error);
            wroteFiles = true;
        }

        UserDefaults &defaults = UserDefaults::Standard();
        std::vector<std::pair<QString, std::optional<PlistValue>>> previous;
        const auto settings = root.find(QStringLiteral("settings"));
        if (settings != root.end() && settings->second.type() == PlistValue::Type::Dict) {
            for (const auto &[key, value] : settings->second.dictValue()) {
                if (!IsBackupKey(key))
                    continue;
                previous.emplace_back(key, defaults.ObjectForKey(key));
                defaults.SetValue(key, value);
            }
        }
        UserDefaults::SynchronizeFailure failure;
        if (!defaults.Synchronize(&failure)) {
            // The merge is undone in memory too, or the next save of any setting would finish it half-way.
            for (const auto &[key, value] : previous) {
                if (value)
                    defaults.SetValue(key, *value);
                else
                    defaults.Remove(key);
            }
            if (failurePath)
                *failurePath = failure.Folder;
            return fail(failure.Reason.isEmpty() ? QStringLiteral("The preferences could not be saved.")
                                                 : failure.Reason);
        }
        // Until the relaunch, the stores' stale caches must not overwrite the imported files.
        ListFile::Hold(snippetsPath);
        ListFile::Hold(filesPath);
        return std::nullopt;
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
}

std::optional<QString> SettingsBackup::Relaunch()
{
    if (auto error = Relauncher::StartAfterThisProcess()) {
        // The program goes on with the imported files: its saves must reach them again.
        try {
            ReleaseImportedLists(SnippetStore::FilePath(), FileStore::FilePath());
        } catch (const std::exception &) {
            // No storage folder: nothing was imported into it.
        }
        return error;
    }
    AppQuit::Post();
    return std::nullopt;
}
