#include "platform/ClipboardSnapshot.h"

#include "platform/Logging.h"

#include "platform/Pasteboard.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>

namespace {

using Outcome = ClipboardSnapshot::Outcome;

// A password manager's hint is a word or two.
constexpr qsizetype HintLimit = 64;

const QString PngMime = QStringLiteral("image/png");
const QString TiffMime = QStringLiteral("image/tiff");
const QString UriListMime = QStringLiteral("text/uri-list");
// The mark Linux password managers put beside a copied secret.
const QString PasswordHintMime = QStringLiteral("x-kde-passwordManagerHint");
// In the order they are preferred; STRING is Latin-1, the others UTF-8. UTF8_STRING first: it is what a direct
// paste takes, while GTK offers its text/plain forms with "\r\n" line ends.
const QStringList TextTargets { QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8"),
                                QStringLiteral("text/plain"), QStringLiteral("STRING") };

bool IsHousekeeping(const QString &target)
{
    // Selection protocol targets, and the picture format Qt adds on its own, carry no content.
    static const QStringList Targets { QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
                                       QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"),
                                       QStringLiteral("application/x-qt-image") };
    return Targets.contains(target);
}

bool IsPlainText(const QString &target)
{
    static const QStringList Legacy { QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"), QStringLiteral("TEXT"),
                                      QStringLiteral("COMPOUND_TEXT") };
    return target == QLatin1String("text/plain") || target.startsWith(QLatin1String("text/plain;"))
        || Legacy.contains(target);
}

// The file: URLs of a text/uri-list body (RFC 2483: CRLF lines, "#" comments), in order.
QStringList FileUrlsOfUriList(const QByteArray &body)
{
    QStringList urls;
    for (const QByteArray &rawLine : body.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A browser's copied link is offered as a URI list too; only files count.
        if (line.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            urls.append(line);
    }
    return urls;
}

// False once the header shows more pixels than the bound; the decoder never sees such a picture.
bool PictureHeaderPasses(const QByteArray &head, bool &sizeKnown)
{
    if (sizeKnown)
        return true;
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        return true;
    sizeKnown = true;
    return qint64(size.width()) * size.height() <= ClipboardSnapshot::PixelLimit;
}

// An offered form the owner did not hand over whole: the snapshot ends there, without a lesser form in its place.
bool NotHandedOver(Outcome result)
{
    return result == Outcome::TooLarge || result == Outcome::TimedOut || result == Outcome::Failed;
}

QStringList TypesOf(const QStringList &targets)
{
    QStringList types;
    const auto add = [&types](const QString &type) {
        if (!types.contains(type))
            types.append(type);
    };
    for (const QString &target : targets) {
        if (IsHousekeeping(target))
            continue;
        if (IsPlainText(target))
            add(Pasteboard::PlainTextType);
        else if (target == PngMime)
            add(Pasteboard::PngType);
        else if (target == TiffMime)
            add(Pasteboard::TiffType);
        else if (target == UriListMime)
            add(Pasteboard::FileUrlType);
        else
            add(target);
    }
    return types;
}

}

bool ClipboardSnapshot::IsPictureTarget(const QString &target) { return target == PngMime || target == TiffMime; }

std::optional<ClipboardSnapshot> ClipboardSnapshot::Take(const QStringList &targets, const TargetReader &read)
{
    ClipboardSnapshot snapshot;
    snapshot.Types = TypesOf(targets);
    bool interrupted = false;
    const auto transfer = [&](const QString &target, qsizetype limit,
                              const std::function<bool(const QByteArray &)> &wanted = {}) {
        Transfer result = read(target, limit, wanted);
        interrupted = result.Result == Outcome::Interrupted;
        if (result.Result == Outcome::TooLarge)
            qCInfo(lcClipboard) << "Clipboard content" << target << "is larger than the history records; not recorded";
        else if (result.Result == Outcome::TimedOut)
            qCInfo(lcClipboard) << "The clipboard owner did not deliver" << target << "in time; not recorded";
        else if (result.Result == Outcome::Failed)
            qCInfo(lcClipboard) << "The clipboard owner's" << target
                                << "could not be read (taken away or cut off mid-transfer); not recorded";
        return result;
    };

    if (targets.contains(PasswordHintMime)) {
        const Transfer hint = transfer(PasswordHintMime, HintLimit);
        if (interrupted)
            return std::nullopt;
        // A hint that cannot be read is taken for a secret: a password must never be recorded.
        const QByteArray value = hint.Data.trimmed();
        if (hint.Result != Outcome::Done || value.isEmpty() || value == "secret")
            snapshot.Types.append(Pasteboard::ConcealedType);
    }
    if (snapshot.Types.contains(Pasteboard::ConcealedType) || snapshot.Types.contains(Pasteboard::TransientType))
        return snapshot;

    if (targets.contains(UriListMime)) {
        const Transfer list = transfer(UriListMime, TextLimit);
        if (interrupted)
            return std::nullopt;
        if (NotHandedOver(list.Result))
            return snapshot;
        snapshot.FileUrls = FileUrlsOfUriList(list.Data);
        if (!snapshot.FileUrls.isEmpty())
            return snapshot;
    }

    for (const QString &mime : { PngMime, TiffMime }) {
        if (!targets.contains(mime))
            continue;
        bool sizeKnown = false;
        const Transfer picture = transfer(
            mime, PictureLimit, [&sizeKnown](const QByteArray &head) { return PictureHeaderPasses(head, sizeKnown); });
        if (interrupted)
            return std::nullopt;
        if (NotHandedOver(picture.Result))
            return snapshot;
        if (picture.Result == Outcome::Done && !picture.Data.isEmpty()) {
            snapshot.PictureType = mime == PngMime ? Pasteboard::PngType : Pasteboard::TiffType;
            snapshot.Picture = picture.Data;
            return snapshot;
        }
    }

    for (const QString &name : TextTargets) {
        const auto found = std::find_if(targets.begin(), targets.end(), [&](const QString &target) {
            return target.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == targets.end())
            continue;
        const Transfer text = transfer(*found, TextLimit);
        if (interrupted)
            return std::nullopt;
        if (text.Result == Outcome::Refused)
            continue;
        if (text.Result == Outcome::Done) {
            QByteArray bytes = text.Data;
            // Some owners count the C string's terminator in.
            if (bytes.endsWith('\0'))
                bytes.chop(1);
            snapshot.Text = name == QLatin1String("STRING") ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        }
        break;
    }
    return snapshot;
}
