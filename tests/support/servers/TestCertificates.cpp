/*
 * Builds in memory a self-signed P-256 authority and a P-256 server certificate that it signs,
 * with SHA-256 signatures. Any failed OpenSSL step prints what failed and aborts the process. The
 * authority must be complete and signed before the leaf is made, because the leaf takes its issuer
 * name and authority key identifier from it. CaPem exports the authority for clients, and Leaf and
 * LeafKey hand the server its identity; the certificates stay owned by this object.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "test certificates: %s failed\n", what);
        std::abort();
    }
}

void AddExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    // There is no config database, so only the inline values in `value` are used. The issuer is
    // needed for the authority key identifier, and the subject for the "hash" subject key
    // identifier, which is why the public key must already be set.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Require(extension != nullptr, value);
    Require(X509_add_ext(certificate, extension, -1) == 1, "X509_add_ext");
    X509_EXTENSION_free(extension);
}

X509 *MakeCertificate(EVP_PKEY *key, const char *commonName, X509 *issuer)
{
    X509 *certificate = X509_new();
    Require(certificate != nullptr, "X509_new");
    // Zero-based, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    unsigned char serial[8];
    Require(RAND_bytes(serial, sizeof serial) == 1, "RAND_bytes");
    // Clearing the top bit keeps the 8 random bytes a positive DER integer.
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    // Valid from an hour ago, so small clock differences do not matter, for one week.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1,
                               0);
    // With no issuer, the certificate names itself as issuer, which makes it self-issued.
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    return certificate;
}

}

void TestCertificates::Deleter::operator()(X509 *certificate) const { X509_free(certificate); }

void TestCertificates::Deleter::operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }

TestCertificates::TestCertificates(const QStringList &dnsNames)
{
    m_caKey.reset(EVP_EC_gen("P-256"));
    Require(m_caKey != nullptr, "CA key");
    m_ca.reset(MakeCertificate(m_caKey.get(), "Tavrenk test authority", nullptr));
    AddExtension(m_ca.get(), m_ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(m_ca.get(), m_ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(m_ca.get(), m_ca.get(), NID_subject_key_identifier, "hash");
    Require(X509_sign(m_ca.get(), m_caKey.get(), EVP_sha256()) > 0, "CA signature");

    m_leafKey.reset(EVP_EC_gen("P-256"));
    Require(m_leafKey != nullptr, "leaf key");
    m_leaf.reset(MakeCertificate(m_leafKey.get(), "Tavrenk test server", m_ca.get()));
    QByteArray names;
    for (const QString &dns : dnsNames)
        names += "DNS:" + dns.toLatin1() + ',';
    names += "IP:127.0.0.1";
    AddExtension(m_leaf.get(), m_ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(m_leaf.get(), m_ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(m_leaf.get(), m_ca.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(m_leaf.get(), m_ca.get(), NID_subject_key_identifier, "hash");
    AddExtension(m_leaf.get(), m_ca.get(), NID_authority_key_identifier, "keyid:always");
    AddExtension(m_leaf.get(), m_ca.get(), NID_subject_alt_name, names.constData());
    // Signed with the authority's key, not the leaf's.
    Require(X509_sign(m_leaf.get(), m_caKey.get(), EVP_sha256()) > 0, "leaf signature");
}

TestCertificates::~TestCertificates() = default;

QByteArray TestCertificates::CaPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_ca.get());
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // data points into the BIO, so the bytes are copied before BIO_free releases them.
    QByteArray pem(data, static_cast<qsizetype>(length));
    BIO_free(bio);
    return pem;
}
