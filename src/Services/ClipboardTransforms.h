#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Recognises and reformats the text of a clipboard entry. Stateless; main thread (PrettyXml blocks it for at
// most XmlDeadlineMs while the formatter runs).
class ClipboardTransforms
{
public:
    // After leading white space, the text begins with "{" or "[". The rest is not looked at.
    static bool LooksLikeJson(QStringView text);
    // Strict JSON (no comments, no trailing commas or content, at most 64 nested containers) re-indented by two
    // spaces, with numbers, key order and duplicate keys exactly as written; none when it is not such JSON.
    static std::optional<QString> PrettyJson(QStringView text);
    // Joins each escaped UTF-16 surrogate pair ("\uD83D\uDE00") into the character itself; every other escape,
    // an escaped backslash in particular, is copied unchanged.
    static QString UnescapeSurrogatePairs(QStringView text);

    // After trimming white space at both ends, the text begins with "<" and ends with ">".
    static bool LooksLikeXml(QStringView text);
    // The text formatted by the XML formatter; none when it is not well-formed, the formatter is missing or it
    // does not finish in time.
    static std::optional<QString> PrettyXml(const QString &text);

    // An absolute http or https URL with a host, white space around it ignored.
    static bool IsUrl(const QString &text);

    // How long the formatter may take, from the end of its input to its exit.
    static constexpr int XmlDeadlineMs = 3000;
    // The formatter's program; tests point it elsewhere. An empty path restores the system's xmllint.
    static void SetXmlFormatterForTesting(const QString &program);
};
