#pragma once

#include <QByteArray>

#include <optional>

// Ed25519 keys and signatures through OpenSSL 3. Public keys travel as their 32 raw bytes or as PEM
// (SubjectPublicKeyInfo); private keys only as PEM (PKCS #8).
namespace Ed25519 {

constexpr int PublicKeySize = 32;
constexpr int SignatureSize = 64;

struct KeyPair
{
    QByteArray privatePem;
    QByteArray publicPem;
};

std::optional<KeyPair> Generate();

// The raw public key of a PEM public key, or of the public half of a PEM private key.
std::optional<QByteArray> RawPublicKeyFromPem(const QByteArray &pem);

std::optional<QByteArray> Sign(const QByteArray &privatePem, const QByteArray &message);

// True only when OpenSSL answers the check with 1: 0 and negative answers both reject.
bool Verify(const QByteArray &rawPublicKey, const QByteArray &message, const QByteArray &signature);

}
