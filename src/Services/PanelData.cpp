#include "Services/PanelData.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using HandlerList = std::vector<std::function<void()>>;

std::mutex g_mutex;
// Unsigned, so that the counter wraps after about four billion bumps instead of overflowing.
uint32_t g_counter = 0;
std::map<int, int> g_versions;
std::shared_ptr<const HandlerList> g_handlers = std::make_shared<HandlerList>();

int NextVersionLocked()
{
    ++g_counter;
    return static_cast<int>(g_counter);
}

}

void PanelData::Bump()
{
    {
        std::lock_guard lock(g_mutex);
        const int version = NextVersionLocked();
        for (PanelSectionKind kind : AllPanelSectionKinds)
            g_versions[static_cast<int>(kind)] = version;
    }
    RaiseChanged();
}

void PanelData::Bump(PanelSectionKind kind) { Bump(static_cast<int>(kind)); }

void PanelData::Bump(int kind)
{
    {
        std::lock_guard lock(g_mutex);
        g_versions[kind] = NextVersionLocked();
    }
    RaiseChanged();
}

int PanelData::VersionOf(PanelSectionKind kind) { return VersionOf(static_cast<int>(kind)); }

int PanelData::VersionOf(int kind)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_versions.find(kind);
    return it == g_versions.end() ? 0 : it->second;
}

void PanelData::AddChangedHandler(std::function<void()> handler)
{
    std::lock_guard lock(g_mutex);
    auto handlers = std::make_shared<HandlerList>(*g_handlers);
    handlers->push_back(std::move(handler));
    g_handlers = std::move(handlers);
}

void PanelData::RaiseChanged()
{
    std::shared_ptr<const HandlerList> handlers;
    {
        std::lock_guard lock(g_mutex);
        handlers = g_handlers;
    }
    for (const auto &handler : *handlers)
        handler();
}

void PanelData::ResetForTesting()
{
    std::lock_guard lock(g_mutex);
    g_counter = 0;
    g_versions.clear();
    g_handlers = std::make_shared<HandlerList>();
}

void PanelData::SetCounterForTesting(int value)
{
    std::lock_guard lock(g_mutex);
    g_counter = static_cast<uint32_t>(value);
}
