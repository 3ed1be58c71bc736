#pragma once

#include "platform/UpdateVerifier.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Application folders, signatures and zips for the update tests: a "trusted" and an "other" Ed25519 key made
// at test time, well-formed Tavrenk.app trees, and archives with hostile entries.
class UpdateBundles
{
public:
    static constexpr const char *KeyId = "QX3V8KTR5M";

    UpdateBundles();

    QByteArray TrustedPrivatePem() const { return m_trustedPrivate; }
    QByteArray OtherPrivatePem() const { return m_otherPrivate; }
    QString TrustedPublicPemPath() const { return m_keys.path() + QStringLiteral("/trusted.pub"); }
    QString TrustedPrivatePemPath() const { return m_keys.path() + QStringLiteral("/trusted.pem"); }
    UpdateVerifier::Signer Trusted() const;
    // "<key id>:<public PEM path>", the TAVRENK_UPDATE_TRUSTED_KEY value for the trusted key.
    QByteArray TrustedKeyVariable() const;

    // A Tavrenk.app tree: bin/tavrenk (the script, executable), self-update, lib/libfoo.so.1 and the symlink
    // lib/libfoo.so, resources/readme.txt.
    static void WriteTree(const QString &app, const QByteArray &script = QByteArrayLiteral("#!/bin/sh\nexit 0\n"));
    // Signs with the trusted key (or the other one) through the release tool's code.
    void Sign(const QString &app, const QByteArray &keyId = KeyId, bool otherKey = false) const;
    // WriteTree + Sign at <root>/Tavrenk.app; the folder's path.
    QString MakeSigned(const QString &root, const QByteArray &script = QByteArrayLiteral("#!/bin/sh\nexit 0\n")) const;

    // The folder as a zip, the folder's own name at the top.
    static QByteArray Zip(const QString &folder);
    // The folder as a zip with its top entry renamed (e.g. "sub/Tavrenk.app").
    static QByteArray ZipAs(const QString &folder, const QByteArray &topName);

    struct Entry
    {
        // Fifo and Device are written as files whose mode in the central directory is then changed: zip writers
        // refuse them, but a hostile archive can carry them.
        enum class Type { File, Directory, Symlink, Fifo, Device };
        Type type = Type::File;
        QByteArray name;
        QByteArray data;
        // Symlink target.
        QByteArray target;
        int mode = 0644;

        static Entry File(const QByteArray &name, const QByteArray &data, int mode = 0644)
        {
            return { Type::File, name, data, {}, mode };
        }
        static Entry Folder(const QByteArray &name, int mode = 0755) { return { Type::Directory, name, {}, {}, mode }; }
        static Entry Link(const QByteArray &name, const QByteArray &target)
        {
            return { Type::Symlink, name, {}, target, 0777 };
        }
        static Entry Fifo(const QByteArray &name) { return { Type::Fifo, name, {}, {}, 0644 }; }
        static Entry Device(const QByteArray &name) { return { Type::Device, name, {}, {}, 0644 }; }
    };
    // A zip holding exactly these entries, in order.
    static QByteArray ZipOf(const QList<Entry> &entries);

    // A digest of everything under a folder (names, types, modes, contents, link targets), for "unchanged" checks.
    static QByteArray TreeHash(const QString &folder);

private:
    QTemporaryDir m_keys;
    QByteArray m_trustedPrivate;
    QByteArray m_otherPrivate;
};
