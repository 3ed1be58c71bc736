/*
 * Forwards every SnippetStore call to one CachedList of Snippet entries, which reads and writes
 * snippets.json with the shared JSON codec and bumps the Snippets panel section.
 */
#include "Services/SnippetStore.h"

#include "Services/CachedList.h"

namespace {

// Built on first use, so the order in which static objects across files are initialized never
// matters here.
CachedList<Snippet> &Store()
{
    static CachedList<Snippet> store("snippets.json", TavrenkJsonContext::Default().ListSnippet,
                                     PanelSectionKind::Snippets);
    return store;
}

}

std::shared_ptr<SnippetList> SnippetStore::Load() { return Store().Load(); }

void SnippetStore::Save(std::shared_ptr<SnippetList> list) { Store().Save(std::move(list)); }

QString SnippetStore::FilePath() { return Store().FilePath(); }

void SnippetStore::Reload() { Store().Reload(); }

void SnippetStore::SaveIfUnsaved() { Store().SaveIfUnsaved(); }

void SnippetStore::ResetForTesting() { Store().Reset(); }
