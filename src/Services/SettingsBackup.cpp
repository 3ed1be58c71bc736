#include "Services/SettingsBackup.h"

#include "Services/AppQuit.h"
#include "Services/FileStore.h"
#include "Services/ListFile.h"
#include "Services/SnippetStore.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/AtomicFile.h"
#include "platform/PlistValue.h"
#include "platform/Relauncher.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

const QString NotABackup = QStringLiteral("This file is not a Tavrenk settings backup.");
// Larger input is no backup of ours, and libplist takes a 32-bit length.
constexpr qint64 MaxBackupBytes = 64 * 1024 * 1024;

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
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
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

// A backup's list text: none when absent or not a string (the file stays as it is).
std::optional<QByteArray> ListText(const PlistValue::Dict &root, const char *key)
{
    const auto it = root.find(QLatin1String(key));
    if (it == root.end() || it->second.type() != PlistValue::Type::String)
        return std::nullopt;
    QString text = it->second.stringValue();
    // The list files never start with a byte-order mark.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.toUtf8();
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

std::optional<QString> SettingsBackup::Import(const QString &path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("The file could not be read.");
        const QByteArray bytes = file.read(MaxBackupBytes + 1);
        if (bytes.size() > MaxBackupBytes || !LooksLikePropertyList(bytes))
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

        // From here the stores' cached lists are stale: keep them from overwriting the imported files.
        const QString snippetsPath = SnippetStore::FilePath();
        const QString filesPath = FileStore::FilePath();
        if (snippets) {
            if (const auto error = ListFile::WriteAndHold(snippetsPath, *snippets))
                return error;
        }
        if (files) {
            if (const auto error = ListFile::WriteAndHold(filesPath, *files))
                return error;
        }

        UserDefaults &defaults = UserDefaults::Standard();
        const auto settings = root.find(QStringLiteral("settings"));
        if (settings != root.end() && settings->second.type() == PlistValue::Type::Dict) {
            for (const auto &[key, value] : settings->second.dictValue()) {
                if (IsBackupKey(key))
                    defaults.SetValue(key, value);
            }
        }
        if (!defaults.Synchronize()) {
            const QString reason = defaults.LastSynchronizeError();
            return reason.isEmpty() ? QStringLiteral("The preferences could not be saved.") : reason;
        }
        ListFile::Hold(snippetsPath);
        ListFile::Hold(filesPath);
        return std::nullopt;
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
}

std::optional<QString> SettingsBackup::Relaunch()
{
    if (auto error = Relauncher::StartAfterThisProcess())
        return error;
    AppQuit::Post();
    return std::nullopt;
}
