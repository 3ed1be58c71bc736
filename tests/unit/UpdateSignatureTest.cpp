/*
 * Tests Ed25519 signing of update folders: interoperation with the openssl command, byte-exact
 * verification, the manifest parser's refusals and the built-in signer. UpdateBundles builds
 * signed folders, each holding Signature/manifest and Signature/manifest.sig, under the temporary
 * home with a trusted key pair of its own. UpdateVerifier::Check returns nullopt when a folder
 * verifies and a message otherwise.
 */
#include "TempHome.h"
#include "UpdateBundles.h"

#include "platform/Ed25519.h"
#include "platform/UpdateManifest.h"
#include "platform/UpdateVerifier.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class UpdateSignatureTest : public TempHomeTest
{
protected:
    UpdateBundles bundles;
    QString Path(const char *name) const { return home.Root() + u'/' + QLatin1String(name); }
};

// Gives an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if openssl exits normally with code 0 within 30 seconds; a crash, timeout or failed
// start counts as failure.
bool RunOpenssl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST_F(UpdateSignatureTest, SignaturesInteroperateWithTheOpensslCommand)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "the openssl command is not installed";
    const QString app = bundles.MakeSigned(home.Root());
    const QString manifest = app + QStringLiteral("/Signature/manifest");
    const QString signature = app + QStringLiteral("/Signature/manifest.sig");
    // Ours verifies with openssl.
    EXPECT_TRUE(RunOpenssl({ QStringLiteral("pkeyutl"), QStringLiteral("-verify"), QStringLiteral("-rawin"),
                             QStringLiteral("-pubin"), QStringLiteral("-inkey"), bundles.TrustedPublicPemPath(),
                             QStringLiteral("-in"), manifest, QStringLiteral("-sigfile"), signature }));
    // Openssl's verifies in the program.
    ASSERT_TRUE(RunOpenssl({ QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
                             QStringLiteral("-inkey"), bundles.TrustedPrivatePemPath(), QStringLiteral("-in"), manifest,
                             QStringLiteral("-out"), Path("openssl.sig") }));
    const QByteArray theirs = ReadAll(Path("openssl.sig"));
    EXPECT_TRUE(Ed25519::Verify(bundles.Trusted().publicKey, ReadAll(manifest), theirs));
    // Putting openssl's signature in place of ours must still let the whole folder verify.
    QFile::remove(signature);
    QFile::copy(Path("openssl.sig"), signature);
    EXPECT_EQ(UpdateVerifier::Check(app, bundles.Trusted()), std::nullopt);
}

TEST_F(UpdateSignatureTest, OnlyAnExactSignatureVerifies)
{
    const auto pair = Ed25519::Generate();
    ASSERT_TRUE(pair);
    const QByteArray key = *Ed25519::RawPublicKeyFromPem(pair->publicPem);
    // The public key derived from the private PEM must equal the one from the public PEM.
    EXPECT_EQ(Ed25519::RawPublicKeyFromPem(pair->privatePem), key);
    const QByteArray signature = *Ed25519::Sign(pair->privatePem, "message");
    EXPECT_TRUE(Ed25519::Verify(key, "message", signature));
    EXPECT_FALSE(Ed25519::Verify(key, "messagE", signature));
    QByteArray flipped = signature;
    // Flipping one bit, cutting the 64-byte signature to 63 or the 32-byte key to 31 must each
    // fail.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(Ed25519::Verify(key, "message", flipped));
    EXPECT_FALSE(Ed25519::Verify(key, "message", signature.left(63)));
    EXPECT_FALSE(Ed25519::Verify(key.left(31), "message", signature));
    EXPECT_FALSE(Ed25519::RawPublicKeyFromPem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
}

TEST_F(UpdateSignatureTest, ManifestParserRefusesMalformedText)
{
    // The header needs a format line, a key id and a base64 32-byte key; a 31-byte key is refused.
    const QByteArray key = QByteArray(32, 'k').toBase64();
    const QByteArray head = "tavrenk-manifest 1\nkey-id QX3V8KTR5M\npublic-key " + key + "\n";
    const QByteArray hash(64, 'a');
    // Entries are tab-separated: d for a folder, l for a link and its target, f with a size, a
    // lowercase 64-character hash and a path.
    ASSERT_TRUE(UpdateManifest::Parse(head + "d\tbin\nl\tbin/t\ttavrenk\nf\tx\t3\t" + hash + "\tbin/tavrenk\n"));
    // Refused: wrong format, repeated or late header lines, missing final line feed, unsorted or
    // repeated entries, absolute or dotted paths, control characters, anything under Signature,
    // uppercase hashes, negative sizes, and links escaping the folder.
    const QList<QByteArray> bad {
        "tavrenk-manifest 2\n",
        head + "key-id again\n",
        "tavrenk-manifest 1\npublic-key " + QByteArray(31, 'k').toBase64() + "\n",
        head + "d\tbin", // no final line feed
        head + "d\tb\nd\ta\n", // out of order
        head + "d\ta\nd\ta\n", // repeated
        head + "d\t../a\n",
        head + "d\t/a\n",
        head + "d\ta//b\n",
        head + "d\ta/./b\n",
        head + "d\ta\x01\n",
        head + "d\tSignature\n",
        head + "d\tSignature/x\n",
        head + "f\tx\t3\t" + hash.toUpper() + "\tbin/tavrenk\n",
        head + "f\ty\t3\t" + hash + "\tbin/tavrenk\n",
        head + "f\tx\t-3\t" + hash + "\tbin/tavrenk\n",
        head + "l\ta\t/etc/passwd\n",
        head + "l\ta\t../x\n",
        head + "l\tb/a\t../../x\n",
        head + "d\tbin\nkey-id late\n",
    };
    for (const QByteArray &text : bad)
        EXPECT_FALSE(UpdateManifest::Parse(text)) << text.constData();
    // Letters, digits, dots, underscores and dashes pass; empty, whitespace, non-ASCII and
    // 65-character ids fail.
    for (const char *id : { "QX3V8KTR5M", "a", "a.b_c-d" })
        EXPECT_TRUE(UpdateManifest::IsValidKeyId(id)) << id;
    for (const char *id : { "", "with space", "tab\t", "ü" })
        EXPECT_FALSE(UpdateManifest::IsValidKeyId(id)) << id;
    EXPECT_FALSE(UpdateManifest::IsValidKeyId(QByteArray(65, 'a')));
}

TEST_F(UpdateSignatureTest, TheBuiltInKeyIsTheCommittedOne)
{
    const UpdateVerifier::Signer builtIn = UpdateVerifier::TrustedSigner();
    EXPECT_EQ(builtIn.keyId, QStringLiteral("QX3V8KTR5M"));
    EXPECT_EQ(builtIn.publicKey.size(), 32);
    // The built-in key must be the one in the source tree's update-key.pem.
    EXPECT_EQ(builtIn.publicKey,
              Ed25519::RawPublicKeyFromPem(ReadAll(QStringLiteral(TAVRENK_SOURCE_DIR "/cmake/update-key.pem"))));
    // A folder signed by any key made here is not the release key's.
    const QString app = bundles.MakeSigned(home.Root());
    // Bundles sign with their own key, so the default signer reports the unexpected-developer
    // message until the bundles' signer is made the trusted one.
    EXPECT_EQ(UpdateVerifier::Check(app), UpdateVerifier::UnexpectedDeveloperMessage);
    UpdateVerifier::SetTrustedSignerForTesting(bundles.Trusted());
    EXPECT_EQ(UpdateVerifier::Check(app), std::nullopt);
}

}
