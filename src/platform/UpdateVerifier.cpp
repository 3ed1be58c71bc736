/*
 * Decides whether a downloaded application folder may be installed. Verify reads the two files
 * under Signature, checks the manifest's Ed25519 signature against the public key that same
 * manifest carries, compares a fresh scan of the folder with the signed entries and requires the
 * launcher and the self-update marker. Check then reads the signer from the manifest and compares
 * it with the trusted signer. That signer is a test override read under g_mutex, or else a value
 * computed once per process.
 */
#include "platform/UpdateVerifier.h"

#include "TavrenkUpdateKey.h"
#include "platform/Ed25519.h"
#include "platform/Logging.h"
#include "platform/UpdateManifest.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <mutex>
#include <sys/stat.h>

namespace UpdateVerifier {

namespace {

std::mutex g_mutex;
// Set by SetTrustedSignerForTesting and read first by TrustedSigner, both under g_mutex.
std::optional<Signer> g_testSigner;

bool IsType(const QString &path, mode_t type)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a symlink standing in for the folder or a file reports a
    // link type and fails the test.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

std::optional<QByteArray> ReadSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit tells an oversized file from one of exactly the limit: a
    // signature of SignatureSize+1 bytes or more fails here, and a shorter one fails the size test
    // in the caller.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

// The manifest and signature of a folder whose "Signature/" holds exactly those two regular files.
std::optional<std::pair<QByteArray, QByteArray>> ReadSignatureFiles(const QString &bundle)
{
    const QString folder = bundle + u'/' + QLatin1String(UpdateManifest::SignatureFolder);
    if (!IsType(bundle, S_IFDIR) || !IsType(folder, S_IFDIR))
        return std::nullopt;
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // entryList sorts by name, so the list must be exactly these two names in this order; any
    // extra entry, hidden ones included, refuses the folder.
    if (names
        != QStringList { QLatin1String(UpdateManifest::ManifestName), QLatin1String(UpdateManifest::SignatureName) })
        return std::nullopt;
    const QString manifestPath = folder + u'/' + QLatin1String(UpdateManifest::ManifestName);
    const QString signaturePath = folder + u'/' + QLatin1String(UpdateManifest::SignatureName);
    if (!IsType(manifestPath, S_IFREG) || !IsType(signaturePath, S_IFREG))
        return std::nullopt;
    const auto manifest = ReadSmallFile(manifestPath, UpdateManifest::MaximumSize);
    const auto signature = ReadSmallFile(signaturePath, Ed25519::SignatureSize);
    if (!manifest || !signature || signature->size() != Ed25519::SignatureSize)
        return std::nullopt;
    return std::make_pair(*manifest, *signature);
}

bool HasFile(const UpdateManifest &manifest, QByteArrayView path, bool executable)
{
    for (const auto &entry : manifest.entries) {
        // Parse refuses repeated paths, so the first match is the only one; a directory or symlink
        // there gives false.
        if (entry.path == path)
            return entry.type == UpdateManifest::Entry::Type::File && (!executable || entry.executable);
    }
    return false;
}

Signer LoadTrustedSigner()
{
    const QByteArray override = qgetenv("TAVRENK_UPDATE_TRUSTED_KEY");
    if (!override.isEmpty()) {
        // Without a colon indexOf gives -1, so the whole text becomes the path but colon > 0
        // fails; a leading colon (empty key id) fails the same way, leaving an empty signer.
        const qsizetype colon = override.indexOf(':');
        QFile file(QFile::decodeName(override.mid(colon + 1)));
        const auto key
            = colon > 0 && file.open(QIODevice::ReadOnly) ? Ed25519::RawPublicKeyFromPem(file.readAll()) : std::nullopt;
        if (key) {
            std::fprintf(stderr,
                         "Tavrenk: updates are checked against the test key from TAVRENK_UPDATE_TRUSTED_KEY.\n");
            return Signer { QString::fromUtf8(override.left(colon)), *key };
        }
        std::fprintf(stderr, "Tavrenk: TAVRENK_UPDATE_TRUSTED_KEY is unusable; no update will be trusted.\n");
        return Signer {};
    }
    const auto key = Ed25519::RawPublicKeyFromPem(QByteArray(TavrenkUpdateKey::PublicKeyPem));
    // If the built-in PEM does not parse, the key stays empty and IsTrusted then trusts nothing.
    return Signer { QString::fromLatin1(TavrenkUpdateKey::KeyId), key.value_or(QByteArray()) };
}

}

std::optional<QString> Verify(const QString &bundle)
{
    const auto files = ReadSignatureFiles(bundle);
    if (!files) {
        qCWarning(lcUpdate)
            << "Update refused: its Signature folder does not hold just a readable manifest and signature";
        return VerificationFailedMessage;
    }
    const auto manifest = UpdateManifest::Parse(files->first);
    if (!manifest || !manifest->publicKey) {
        qCWarning(lcUpdate) << "Update refused: its manifest cannot be read";
        return VerificationFailedMessage;
    }
    // This proves only that the manifest matches the key it names; Check decides whether that key
    // is the trusted one.
    if (!Ed25519::Verify(*manifest->publicKey, files->first, files->second)) {
        qCWarning(lcUpdate) << "Update refused: the signature does not match the manifest";
        return VerificationFailedMessage;
    }
    const auto entries = UpdateManifest::Scan(bundle, nullptr);
    // Entry equality compares every field, so any added, missing, changed or re-permissioned item
    // makes the lists differ.
    if (!entries || *entries != manifest->entries) {
        qCWarning(lcUpdate) << "Update refused: its files differ from the signed manifest";
        return VerificationFailedMessage;
    }
    if (!HasFile(*manifest, "bin/tavrenk", true) || !HasFile(*manifest, "self-update", false)) {
        qCWarning(lcUpdate) << "Update refused: the manifest lacks bin/tavrenk or the self-update marker";
        return VerificationFailedMessage;
    }
    return std::nullopt;
}

std::optional<Signer> ReadSignature(const QString &bundle)
{
    const auto files = ReadSignatureFiles(bundle);
    const auto manifest = files ? UpdateManifest::Parse(files->first) : std::nullopt;
    if (!manifest || !manifest->keyId || !manifest->publicKey || !UpdateManifest::IsValidKeyId(*manifest->keyId))
        return std::nullopt;
    return Signer { QString::fromLatin1(*manifest->keyId), *manifest->publicKey };
}

Signer TrustedSigner()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_testSigner)
            return *g_testSigner;
    }
    // A function-local static is initialized once even with concurrent callers, so the environment
    // is read and the stderr line printed at most once.
    static const Signer trusted = LoadTrustedSigner();
    return trusted;
}

bool IsTrusted(const Signer &signer, const Signer &trusted)
{
    // Both the id and the key bytes must match; an empty trusted key rejects every signer.
    return !trusted.publicKey.isEmpty() && signer.keyId == trusted.keyId && signer.publicKey == trusted.publicKey;
}

std::optional<QString> Check(const QString &bundle, const Signer &trusted)
{
    if (auto failure = Verify(bundle))
        return failure;
    const auto signer = ReadSignature(bundle);
    if (!signer) {
        qCWarning(lcUpdate) << "Update refused: the signer's key id cannot be read";
        return UnreadableSignatureMessage;
    }
    if (!IsTrusted(*signer, trusted)) {
        qCWarning(lcUpdate) << "Update refused: signed by key" << signer->keyId << "rather than the trusted key"
                            << trusted.keyId;
        return UnexpectedDeveloperMessage;
    }
    return std::nullopt;
}

void SetTrustedSignerForTesting(const std::optional<Signer> &signer)
{
    std::lock_guard lock(g_mutex);
    g_testSigner = signer;
}

}
