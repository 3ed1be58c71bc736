#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The signed list of everything in an application folder: "Signature/manifest". Paths are bytes, relative to
// the folder, "/"-separated, sorted by their bytes; "Signature/" itself is never listed.
//
//   tavrenk-manifest 1
//   key-id <id>
//   public-key <base64 of the 32 raw Ed25519 public-key bytes>
//   d<TAB><path>
//   f<TAB><x or -><TAB><size><TAB><sha256 hex><TAB><path>
//   l<TAB><path><TAB><target>
class UpdateManifest
{
public:
    struct Entry
    {
        enum class Type { Directory, File, Symlink };
        Type type = Type::File;
        QByteArray path;
        // Files: the owner-execute bit, the size and the lower-case hex SHA-256 of the contents.
        bool executable = false;
        qint64 size = 0;
        QByteArray sha256;
        // Symlinks: the target as stored in the link.
        QByteArray target;

        bool operator==(const Entry &) const = default;
    };

    static constexpr qint64 MaximumSize = 4 * 1024 * 1024;
    static constexpr const char *SignatureFolder = "Signature";
    static constexpr const char *ManifestName = "manifest";
    static constexpr const char *SignatureName = "manifest.sig";

    // The "key-id" text as written (none when the line is absent); checked by IsValidKeyId, not by Parse.
    std::optional<QByteArray> keyId;
    // The 32 raw bytes of the "public-key" line (none when absent).
    std::optional<QByteArray> publicKey;
    QList<Entry> entries;

    // None for anything malformed: a wrong first line, a repeated header, a public key that is not 32 bytes of
    // base64, a bad path or field, entries out of order or repeated, a missing final line feed.
    static std::optional<UpdateManifest> Parse(const QByteArray &bytes);
    QByteArray Serialize() const;

    // 1 to 64 of A-Z a-z 0-9 . _ -
    static bool IsValidKeyId(QByteArrayView keyId);
    // Relative, "/"-separated, no empty, "." or ".." component, no control character.
    static bool IsValidPath(QByteArrayView path);
    // A symlink at `linkPath` pointing to `target`: relative, no control character, and inside the folder once
    // its ".." components are resolved (lexically).
    static bool IsLinkTargetInside(QByteArrayView linkPath, QByteArrayView target);

    // Walks the folder without following links. Refuses (error text, no entries) what an application folder
    // must not hold: other file types, setuid, setgid or sticky bits, anything writable by group or others,
    // symlinks whose target is absolute or leaves the folder, names the manifest cannot carry.
    static std::optional<QList<Entry>> Scan(const QString &root, QString *error);
};
