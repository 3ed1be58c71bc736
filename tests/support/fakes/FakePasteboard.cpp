/*
 * Keeps pasteboard contents in memory as an ordered list of type and bytes pairs. Each offer or
 * write replaces the list and moves the atomic change count once. Reading data, text or file URLs
 * adds one to DataReads, while listing types does not.
 */
#include "FakePasteboard.h"

void FakePasteboard::Offer(const QMap<QString, QByteArray> &typed, const QStringList &fileUrls)
{
    Contents.clear();
    for (auto it = typed.begin(); it != typed.end(); ++it)
        Contents.append({ it.key(), it.value() });
    m_fileUrls = fileUrls;
    // File URLs also appear as one FileUrlType entry joined by newlines, unless typed already has
    // one; two URLs "a" and "b" give the bytes "a\nb".
    if (!fileUrls.isEmpty() && !typed.contains(FileUrlType))
        Contents.append({ FileUrlType, fileUrls.join(QLatin1Char('\n')).toUtf8() });
    m_count.fetch_add(1);
}

QStringList FakePasteboard::Types()
{
    QStringList types;
    for (const auto &[type, data] : Contents)
        types.append(type);
    return types;
}

QStringList FakePasteboard::FileUrlStrings()
{
    ++DataReads;
    return m_fileUrls;
}

std::optional<QByteArray> FakePasteboard::Data(const QString &type)
{
    ++DataReads;
    for (const auto &[name, data] : Contents) {
        // An entry with empty bytes is reported as absent.
        if (name == type && !data.isEmpty())
            return data;
    }
    return std::nullopt;
}

std::optional<QString> FakePasteboard::Text()
{
    ++DataReads;
    for (const auto &[name, data] : Contents) {
        // Unlike Data, plain text with empty bytes still returns an empty string.
        if (name == PlainTextType)
            return QString::fromUtf8(data);
    }
    return std::nullopt;
}

void FakePasteboard::WriteText(const QString &text)
{
    Contents = { { PlainTextType, text.toUtf8() } };
    // Writes carry no file URLs, so FileUrlStrings returns an empty list afterwards.
    m_fileUrls.clear();
    m_count.fetch_add(1);
}

void FakePasteboard::WriteData(const QList<QPair<QString, QByteArray>> &items)
{
    Contents = items;
    m_fileUrls.clear();
    m_count.fetch_add(1);
}
