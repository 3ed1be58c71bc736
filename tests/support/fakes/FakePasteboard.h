#pragma once

#include "platform/Pasteboard.h"

#include <QMap>

#include <atomic>

// A pasteboard held in memory, in the program's type names. Installed as the shared pasteboard while it lives.
// Counts how often each kind of content was asked for, so tests see what a capture reads.
class FakePasteboard final : public Pasteboard
{
public:
    FakePasteboard() { Pasteboard::SetForTesting(this); }
    ~FakePasteboard() override { Pasteboard::SetForTesting(nullptr); }

    // Replaces the contents, as another application's copy does: the count moves once. A URI list is offered
    // by its file URLs, or by a FileUrlType key in `typed` when it holds none.
    void Offer(const QMap<QString, QByteArray> &typed, const QStringList &fileUrls = {});
    void OfferText(const QString &text) { Offer({ { PlainTextType, text.toUtf8() } }); }

    int64_t ChangeCount() const override { return m_count.load(); }
    QStringList Types() override;
    QStringList FileUrlStrings() override;
    std::optional<QByteArray> Data(const QString &type) override;
    std::optional<QString> Text() override;
    void WriteText(const QString &text) override;
    void WriteData(const QList<QPair<QString, QByteArray>> &items) override;
    void WriteMouseSelectionText(const QString &text) override { MouseSelection = text; }

    // What the last write or offer put there, by type, in order.
    QList<QPair<QString, QByteArray>> Contents;
    int DataReads = 0;
    // What the last write to the mouse selection put there.
    std::optional<QString> MouseSelection;

private:
    QStringList m_fileUrls;
    std::atomic<int64_t> m_count { 0 };
};
