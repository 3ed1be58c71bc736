#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// A throw-away certificate authority and one server certificate it signed, made in memory for one test process.
class TestCertificates
{
public:
    // The leaf certifies every name in `dnsNames` and the address 127.0.0.1.
    explicit TestCertificates(const QStringList &dnsNames);
    ~TestCertificates();
    TestCertificates(const TestCertificates &) = delete;
    TestCertificates &operator=(const TestCertificates &) = delete;

    QByteArray CaPem() const;
    X509 *Leaf() const { return m_leaf.get(); }
    EVP_PKEY *LeafKey() const { return m_leafKey.get(); }

private:
    struct Deleter
    {
        void operator()(X509 *certificate) const;
        void operator()(EVP_PKEY *key) const;
    };
    std::unique_ptr<EVP_PKEY, Deleter> m_caKey;
    std::unique_ptr<X509, Deleter> m_ca;
    std::unique_ptr<EVP_PKEY, Deleter> m_leafKey;
    std::unique_ptr<X509, Deleter> m_leaf;
};
