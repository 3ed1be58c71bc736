// tavrenk-sign: makes the release key, signs and packs a Tavrenk.app folder, and checks a folder or zip the way
// the program does before installing it.

#include "UpdateSigner.h"

#include "platform/Ed25519.h"
#include "platform/UpdateArchive.h"
#include "platform/UpdateVerifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Usage()
{
    // Usage errors exit with 2 and every other failure with 1, so scripts can tell them apart.
    std::fputs("usage:\n"
               "  tavrenk-sign keygen <private.pem> <public.pem>\n"
               "  tavrenk-sign sign --key <private.pem> --key-id <id> <Tavrenk.app>\n"
               "  tavrenk-sign pack <Tavrenk.app> <Tavrenk.zip>\n"
               "  tavrenk-sign verify --public-key <public.pem> --key-id <id> <Tavrenk.app|Tavrenk.zip>\n",
               stderr);
    return 2;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

// Creates a new file (never replacing one) with the given mode and contents.
std::optional<QString> WriteNewFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    // O_EXCL makes the open fail if the path exists, which is why the message allows for an
    // existing file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return QStringLiteral("cannot create %1 (it may already exist)").arg(path);
    // A short write counts as failure. fchmod reapplies the mode that the umask may have narrowed
    // at open, and fsync makes the contents durable before success is reported.
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size()
        && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!written)
        return QStringLiteral("cannot write %1").arg(path);
    return std::nullopt;
}

std::optional<QByteArray> ReadFile(const QString &path)
{
    // An unopenable file gives none; an empty one gives an empty array.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Picks "--name value" options out of the arguments; the rest stay positional.
bool TakeOptions(QStringList &arguments, const QStringList &names, QMap<QString, QString> &options)
{
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A known option always consumes the next argument, even one starting with "--". A repeat
        // overwrites the earlier value.
        if (names.contains(arguments[i])) {
            if (i + 1 >= arguments.size())
                return false;
            options[arguments[i]] = arguments[i + 1];
            ++i;
        } else if (arguments[i].startsWith(QStringLiteral("--"))) {
            return false;
        } else {
            positional.append(arguments[i]);
        }
    }
    arguments = positional;
    // Succeeds only if every named option was given. For "--key k.pem --key-id a App", both
    // options are taken and only "App" stays positional.
    return options.size() == names.size();
}

int Keygen(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return Usage();
    const auto pair = Ed25519::Generate();
    if (!pair)
        return Fail(QStringLiteral("key generation failed"));
    // The private key gets owner-only mode 0600, and the public key is world-readable at 0644.
    if (auto problem = WriteNewFile(arguments[0], pair->privatePem, 0600))
        return Fail(*problem);
    if (auto problem = WriteNewFile(arguments[1], pair->publicPem, 0644))
        return Fail(*problem);
    return 0;
}

int Sign(QStringList arguments)
{
    QMap<QString, QString> options;
    if (!TakeOptions(arguments, { QStringLiteral("--key"), QStringLiteral("--key-id") }, options)
        || arguments.size() != 1)
        return Usage();
    const auto key = ReadFile(options[QStringLiteral("--key")]);
    if (!key)
        return Fail(QStringLiteral("cannot read %1").arg(options[QStringLiteral("--key")]));
    // The key id is passed as UTF-8 bytes and checked for its allowed characters inside
    // UpdateSigner.
    if (auto problem = UpdateSigner::Sign(arguments[0], *key, options[QStringLiteral("--key-id")].toUtf8()))
        return Fail(*problem);
    return 0;
}

int Pack(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return Usage();
    if (QFileInfo(arguments[0]).fileName() != QStringLiteral("Tavrenk.app"))
        return Fail(QStringLiteral("the folder to pack must be named Tavrenk.app"));
    if (auto problem = UpdateArchive::Pack(arguments[0], arguments[1]))
        return Fail(*problem);
    return 0;
}

int Verify(QStringList arguments)
{
    QMap<QString, QString> options;
    if (!TakeOptions(arguments, { QStringLiteral("--public-key"), QStringLiteral("--key-id") }, options)
        || arguments.size() != 1)
        return Usage();
    const auto pem = ReadFile(options[QStringLiteral("--public-key")]);
    // An unreadable file and a file that holds no Ed25519 public key both give the same message.
    const auto publicKey = pem ? Ed25519::RawPublicKeyFromPem(*pem) : std::nullopt;
    if (!publicKey)
        return Fail(QStringLiteral("%1 is not an Ed25519 public key").arg(options[QStringLiteral("--public-key")]));
    const UpdateVerifier::Signer trusted { options[QStringLiteral("--key-id")], *publicKey };

    QString bundle = arguments[0];
    QTemporaryDir work;
    // A folder is checked in place. Anything else is extracted into a temporary folder, which
    // QTemporaryDir removes on return, and the application folder is located inside it.
    if (!QFileInfo(bundle).isDir()) {
        if (!work.isValid())
            return Fail(QStringLiteral("cannot create a temporary folder"));
        // A result that tests true here is taken as an extraction failure.
        if (UpdateArchive::Extract(bundle, work.path()))
            return Fail(UpdateArchive::ExtractFailedMessage);
        const auto found = UpdateArchive::FindApplicationFolder(work.path());
        if (!found)
            return Fail(UpdateArchive::MissingApplicationMessage);
        bundle = *found;
    }
    if (auto problem = UpdateVerifier::Check(bundle, trusted))
        return Fail(*problem);
    return 0;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return Usage();
    // The command word is removed, so each handler sees only its own arguments.
    const QString command = arguments.takeFirst();
    if (command == QStringLiteral("keygen"))
        return Keygen(arguments);
    if (command == QStringLiteral("sign"))
        return Sign(arguments);
    if (command == QStringLiteral("pack"))
        return Pack(arguments);
    if (command == QStringLiteral("verify"))
        return Verify(arguments);
    return Usage();
}
