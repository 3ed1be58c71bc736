#pragma once

#include "Services/PanelSectionKind.h"

#include <cstdint>
#include <functional>

// Per-section change counters. Whatever changes what a section shows bumps it; the panel rebuilds the sections
// whose version moved since it last built them. Versions come from one counter and are only compared for
// inequality.
class PanelData
{
public:
    // A new version for every section, then the Changed handlers.
    static void Bump();
    // A new version for one kind (any int key is taken unchanged), then the Changed handlers.
    static void Bump(PanelSectionKind kind);
    static void Bump(int kind);

    // 0 when the kind was never bumped.
    static int VersionOf(PanelSectionKind kind);
    static int VersionOf(int kind);

    // Handlers run synchronously on the bumping thread, in the order added; a handler added during a raise
    // first runs at the next one. A throwing handler stops the raise and the exception reaches the caller.
    static void AddChangedHandler(std::function<void()> handler);

    static void ResetForTesting();
    static void SetCounterForTesting(int value);

private:
    static void RaiseChanged();
};
