#pragma once

#include "FuzzSupport.h"

#include "Services/TavrenkJsonContext.h"

// A list file as found on disk: whatever it holds, reading never fails badly, and a list that was read is
// written and read back entry for entry.
template <typename Entry, typename Equal>
int FuzzListCodec(const JsonListCodec<Entry> &codec, const uint8_t *data, size_t size, Equal equal)
{
    const ListReadResult<Entry> result = codec.Decode(Fuzz::Bytes(data, size));
    if (result.Outcome != ListReadOutcome::List) {
        FUZZ_EXPECT(result.Entries.empty());
        return 0;
    }
    for (const auto &entry : result.Entries)
        FUZZ_EXPECT(entry);
    const ListReadResult<Entry> again = codec.Decode(codec.Encode(result.Entries));
    FUZZ_EXPECT(again.Outcome == ListReadOutcome::List);
    FUZZ_EXPECT(again.Entries.size() == result.Entries.size());
    for (size_t i = 0; i < again.Entries.size(); ++i)
        FUZZ_EXPECT(equal(*again.Entries[i], *result.Entries[i]));
    return 0;
}
