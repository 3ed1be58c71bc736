#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Checks a downloaded application folder before it may replace this one: its "Signature/manifest" must be
// signed (Ed25519) by the public key it names, the folder must match the manifest exactly, and that key and its
// id must be the release key built into the program. The id alone proves nothing.
namespace UpdateVerifier {

inline const QString VerificationFailedMessage = QStringLiteral("The downloaded app failed signature verification.");
inline const QString UnreadableSignatureMessage = QStringLiteral("The downloaded app's signature could not be read.");
inline const QString UnexpectedDeveloperMessage
    = QStringLiteral("The downloaded app is signed by an unexpected developer.");

struct Signer
{
    QString keyId;
    // The 32 raw Ed25519 public-key bytes.
    QByteArray publicKey;
    bool operator==(const Signer &) const = default;
};

// None when the folder is intact and signed by the key its manifest names; VerificationFailedMessage otherwise.
std::optional<QString> Verify(const QString &bundle);

// Who signed a folder that passed Verify; none when the manifest's key id is missing or malformed.
std::optional<Signer> ReadSignature(const QString &bundle);

// The key updates must be signed with: built in, or for tests TAVRENK_UPDATE_TRUSTED_KEY
// ("<key-id>:<PEM public-key path>", read once, announced by one line on stderr).
Signer TrustedSigner();
bool IsTrusted(const Signer &signer, const Signer &trusted = TrustedSigner());

// All three checks in order; none when the folder may be installed, else the message to show.
std::optional<QString> Check(const QString &bundle, const Signer &trusted = TrustedSigner());

// Tests in this process: another trusted signer; none restores the one above.
void SetTrustedSignerForTesting(const std::optional<Signer> &signer);

}
