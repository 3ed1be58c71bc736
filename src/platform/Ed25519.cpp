/*
 * Wraps OpenSSL's EVP calls in owning pointers. Generate makes a key and writes both halves as
 * PEM, RawPublicKeyFromPem and Sign read PEM back through memory BIOs, and Verify rebuilds a key
 * from raw bytes. No function keeps state between calls, and each failure comes back as an empty
 * optional or false.
 */
#include "platform/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace Ed25519 {

namespace {

// One deleter for every OpenSSL type held here; unique_ptr picks the overload by the pointer's
// type.
struct Free
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Bio = std::unique_ptr<BIO, Free>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Free>;

// A read-only memory BIO over the array's own bytes, so the array must outlive the Bio.
Bio ReadBio(const QByteArray &bytes) { return Bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size()))); }

// Copies out everything written to the memory BIO so far; the BIO keeps and later frees its own
// buffer.
QByteArray Drain(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

bool IsEd25519(EVP_PKEY *key) { return key && EVP_PKEY_get_id(key) == EVP_PKEY_ED25519; }

std::optional<QByteArray> RawPublic(EVP_PKEY *key)
{
    QByteArray raw(PublicKeySize, '\0');
    size_t size = static_cast<size_t>(raw.size());
    // Fails unless the key is Ed25519 and OpenSSL writes exactly 32 bytes.
    if (!IsEd25519(key) || EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &size) != 1
        || size != PublicKeySize)
        return std::nullopt;
    return raw;
}

}

std::optional<KeyPair> Generate()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return std::nullopt;
    Bio privateOut(BIO_new(BIO_s_mem()));
    Bio publicOut(BIO_new(BIO_s_mem()));
    // No cipher is given, so the private key is written unencrypted.
    if (!privateOut || !publicOut
        || PEM_write_bio_PrivateKey(privateOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1
        || PEM_write_bio_PUBKEY(publicOut.get(), key.get()) != 1)
        return std::nullopt;
    return KeyPair { Drain(privateOut.get()), Drain(publicOut.get()) };
}

std::optional<QByteArray> RawPublicKeyFromPem(const QByteArray &pem)
{
    if (Bio in = ReadBio(pem)) {
        if (Key key { PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr) })
            return RawPublic(key.get());
    }
    // A fresh BIO, because the public-key read may already have consumed part of the input.
    if (Bio in = ReadBio(pem)) {
        // An empty passphrase callback: an encrypted key fails instead of prompting on the terminal.
        if (Key key { PEM_read_bio_PrivateKey(
                in.get(), nullptr, [](char *, int, int, void *) { return 0; }, nullptr) })
            return RawPublic(key.get());
    }
    return std::nullopt;
}

std::optional<QByteArray> Sign(const QByteArray &privatePem, const QByteArray &message)
{
    Bio in = ReadBio(privatePem);
    if (!in)
        return std::nullopt;
    Key key(PEM_read_bio_PrivateKey(
        in.get(), nullptr, [](char *, int, int, void *) { return 0; }, nullptr));
    DigestContext context(EVP_MD_CTX_new());
    // IsEd25519 also rejects the null key left by unreadable or encrypted PEM.
    if (!IsEd25519(key.get()) || !context
        || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::nullopt;
    QByteArray signature(SignatureSize, '\0');
    size_t size = static_cast<size_t>(signature.size());
    // One-shot signing; the result must fill all 64 bytes or it is refused.
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(message.constData()),
                       static_cast<size_t>(message.size()))
            != 1
        || size != SignatureSize)
        return std::nullopt;
    return signature;
}

bool Verify(const QByteArray &rawPublicKey, const QByteArray &message, const QByteArray &signature)
{
    // Wrong lengths are refused before any OpenSSL call is made.
    if (rawPublicKey.size() != PublicKeySize || signature.size() != SignatureSize)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char *>(rawPublicKey.constData()),
                                        static_cast<size_t>(rawPublicKey.size())));
    DigestContext context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            static_cast<size_t>(message.size()))
        == 1;
}

}
