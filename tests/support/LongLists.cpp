/*
 * Builds `count` clipboard entries and `count` snippets numbered from 0, in that order. It encodes
 * each list with the program's JSON context and writes each atomically under the storage root.
 */
#include "LongLists.h"

#include "Services/ClipboardEntry.h"
#include "Services/Snippet.h"
#include "Services/StoragePaths.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/AtomicFile.h"

#include <memory>
#include <vector>

bool LongLists::Write(int count)
{
    // Entry 0 is first in each list. Because of &&, snippets.json is not written when
    // clipboard.json fails. With count 0, both files are still written.
    std::vector<std::shared_ptr<ClipboardEntry>> clips;
    std::vector<std::shared_ptr<Snippet>> snippets;
    for (int i = 0; i < count; ++i) {
        auto clip = std::make_shared<ClipboardEntry>();
        clip->Text = QStringLiteral("clipboard entry %1").arg(i);
        clips.push_back(clip);
        snippets.push_back(std::make_shared<Snippet>(
            Snippet { QStringLiteral("snippet %1").arg(i), QStringLiteral("text %1").arg(i) }));
    }
    // The writer answers an error, none on success.
    return !AtomicFile::Write(StoragePaths::Root() + "/clipboard.json",
                              TavrenkJsonContext::Default().ListClipboardEntry.Encode(clips))
        && !AtomicFile::Write(StoragePaths::Root() + "/snippets.json",
                              TavrenkJsonContext::Default().ListSnippet.Encode(snippets));
}
