#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// What one change of the clipboard held, as far as the clipboard history reads it: the types on offer (in the
// program's names, see Pasteboard.h) and the content of the one type the history takes, chosen by its rules
// (file URLs, else a picture, PNG before TIFF, else plain text). Concealed and transient content carries its
// types only. An owner that did not answer in time, or content past a size bound, leaves no content.
struct ClipboardSnapshot
{
    int64_t ChangeCount = 0;
    QStringList Types;
    QStringList FileUrls;
    QString PictureType;
    std::optional<QByteArray> Picture;
    std::optional<QString> Text;

    // How one target's transfer ended. Failed: the owner said it answered, but its answer could not be read
    // (it took the data away, or went away in the middle of the transfer).
    enum class Outcome { Done, Refused, TimedOut, TooLarge, Failed, Interrupted };
    struct Transfer
    {
        Outcome Result = Outcome::Refused;
        QByteArray Data;
    };
    // Transfers one target (by its owner's name: a MIME type or an X target such as UTF8_STRING), abandoning it
    // as TooLarge once it passes `limit` bytes or once `wanted`, asked as the data arrives, says false.
    using TargetReader = std::function<Transfer(const QString &target, qsizetype limit,
                                                const std::function<bool(const QByteArray &)> &wanted)>;

    // Reads a change offered under `targets` by the history's rules, asking `read` for each target it needs, in
    // order, and only for those: the password hint first, no content at all of concealed or transient content.
    // None when a transfer was Interrupted. Skips past a bound are logged.
    static std::optional<ClipboardSnapshot> Take(const QStringList &targets, const TargetReader &read);
    // Whether Take reads `target` as a picture.
    static bool IsPictureTarget(const QString &target);

    // Bounds on what is read; content past them is not recorded.
    static constexpr qsizetype TextLimit = 8 * 1024 * 1024;
    static constexpr qsizetype PictureLimit = 64 * 1024 * 1024;
    static constexpr qint64 PixelLimit = 100'000'000;
};
