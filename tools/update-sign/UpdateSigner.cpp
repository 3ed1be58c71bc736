/*
 * Builds and writes the signature of a folder. Manifest checks the key id, derives the public key
 * from the private PEM so the manifest names the key that signs it, and serializes the scanned
 * entries. Sign requires a real directory, signs the manifest's exact bytes, then replaces the
 * signature folder and writes the manifest and signature into it with mode 0644. Nothing is
 * removed or written until both the manifest and the signature exist.
 */
#include "UpdateSigner.h"

#include "platform/AtomicFile.h"
#include "platform/Ed25519.h"
#include "platform/UpdateManifest.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace UpdateSigner {

std::optional<QByteArray> Manifest(const QString &folder, const QByteArray &privateKeyPem, const QByteArray &keyId,
                                   QString *error)
{
    if (!UpdateManifest::IsValidKeyId(keyId)) {
        *error = QStringLiteral("the key id must be 1 to 64 of A-Z, a-z, 0-9, \".\", \"_\" and \"-\"");
        return std::nullopt;
    }
    const auto publicKey = Ed25519::RawPublicKeyFromPem(privateKeyPem);
    if (!publicKey) {
        *error = QStringLiteral("the key is not an unencrypted Ed25519 private key in PEM form");
        return std::nullopt;
    }
    QString problem;
    // Scan's problem text is passed on unchanged as the caller's error.
    const auto entries = UpdateManifest::Scan(folder, &problem);
    if (!entries) {
        *error = problem;
        return std::nullopt;
    }
    UpdateManifest manifest;
    manifest.keyId = keyId;
    manifest.publicKey = *publicKey;
    manifest.entries = *entries;
    return manifest.Serialize();
}

std::optional<QString> Sign(const QString &folder, const QByteArray &privateKeyPem, const QByteArray &keyId)
{
    struct stat info
    {
    };
    // lstat does not follow symlinks, so a symlink to a folder is refused like any other
    // non-folder.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    QString error;
    const auto manifest = Manifest(folder, privateKeyPem, keyId, &error);
    if (!manifest)
        return error;
    const auto signature = Ed25519::Sign(privateKeyPem, *manifest);
    if (!signature)
        return QStringLiteral("signing failed");
    const QString signatureFolder = folder + u'/' + QLatin1String(UpdateManifest::SignatureFolder);
    const QByteArray encoded = QFile::encodeName(signatureFolder);
    // An existing non-folder at that path is refused rather than deleted; an existing folder is
    // removed whole.
    if (::lstat(encoded.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            return QStringLiteral("%1 is not a folder").arg(signatureFolder);
        if (!QDir(signatureFolder).removeRecursively())
            return QStringLiteral("cannot remove the old %1").arg(signatureFolder);
    }
    // chmod follows mkdir because the process umask can narrow the mode that mkdir applies.
    if (::mkdir(encoded.constData(), 0755) != 0 || ::chmod(encoded.constData(), 0755) != 0)
        return QStringLiteral("cannot create %1").arg(signatureFolder);
    for (const auto &[name, bytes] : { std::pair { UpdateManifest::ManifestName, *manifest },
                                       std::pair { UpdateManifest::SignatureName, *signature } }) {
        const QString path = signatureFolder + u'/' + QLatin1String(name);
        // Each file is written atomically, and a failure stops before the next file. If the
        // signature write fails, the new manifest is left without one.
        if (auto failure = AtomicFile::Write(path, bytes))
            return *failure;
        // Owner read and write plus group and other read: 0644, set explicitly whatever the umask.
        if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
            return QStringLiteral("cannot set the mode of %1").arg(path);
    }
    return std::nullopt;
}

}
