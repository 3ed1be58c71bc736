#pragma once

#include "Services/ClipboardEntry.h"
#include "Services/FileEntry.h"
#include "Services/Snippet.h"

#include <QByteArray>

#include <memory>
#include <vector>

// What reading a list file gave: a list, the word null (no list), or text that is not a valid list.
enum class ListReadOutcome { List, NoList, Unreadable };

template <typename Entry>
struct ListReadResult
{
    ListReadOutcome Outcome = ListReadOutcome::Unreadable;
    // The entries when Outcome is List; empty otherwise.
    std::vector<std::shared_ptr<Entry>> Entries;
};

// The codec of one list file: an indented JSON array of objects whose members are fixed per entry type.
template <typename Entry>
class JsonListCodec
{
public:
    using List = std::vector<std::shared_ptr<Entry>>;

    // UTF-8 without byte-order mark or final line break. Every member is written, in its fixed order; null
    // pointers in the list are left out.
    QByteArray Encode(const List &list) const;
    // The bytes `entry` takes in the text Encode makes, with the separator before it: the text of a list is
    // FramingSize bytes plus the sum over its entries, exactly. Counts without building anything.
    qint64 EncodedSize(const Entry &entry) const;
    static constexpr qint64 FramingSize = 2;
    // Reads UTF-8 (a byte-order mark is skipped, invalid sequences become U+FFFD) in strict JSON. A null array
    // element is skipped; a null member keeps the fresh entry's default. A wrong type anywhere makes the whole
    // text unreadable.
    ListReadResult<Entry> Decode(const QByteArray &bytes) const;
    // Decode for the first bytes of a list's text that was cut short: the entries complete within them, in
    // order. Unreadable when not one entry is complete, or when what is there is not a list's text.
    ListReadResult<Entry> DecodeHead(const QByteArray &head) const;
};

extern template class JsonListCodec<Snippet>;
extern template class JsonListCodec<FileEntry>;
extern template class JsonListCodec<ClipboardEntry>;

// The one shared codec of the three list files. Immutable; any thread.
class TavrenkJsonContext
{
public:
    static const TavrenkJsonContext &Default();

    const JsonListCodec<Snippet> ListSnippet {};
    const JsonListCodec<FileEntry> ListFileEntry {};
    const JsonListCodec<ClipboardEntry> ListClipboardEntry {};
};
