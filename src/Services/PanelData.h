#pragma once

#include "Services/PanelSectionKind.h"

#include <QObject>

#include <cstdint>

// Per-section change counters. Whatever changes what a section shows bumps it; the panel rebuilds the sections
// whose version moved since it last built them. Versions come from one counter and are only compared for
// inequality. Bumps and reads from any thread.
class PanelData : public QObject
{
    Q_OBJECT
public:
    // The object whose Changed follows every bump; it is never destroyed.
    static PanelData &Shared();

    // A new version for every section, then Changed.
    static void Bump();
    // A new version for one kind (any int key is taken unchanged), then Changed.
    static void Bump(PanelSectionKind kind);
    static void Bump(int kind);

    // 0 when the kind was never bumped.
    static int VersionOf(PanelSectionKind kind);
    static int VersionOf(int kind);

    // Also disconnects every receiver of Changed, as a fresh process has none.
    static void ResetForTesting();
    static void SetCounterForTesting(int value);

Q_SIGNALS:
    // Emitted on the bumping thread once the new version can be read: a receiver living there hears it at once,
    // one on another thread through its event loop. A receiver connected during an emission first hears the
    // next one; an exception thrown by a receiver reaches the bumping code.
    void Changed();

private:
    PanelData() = default;
};
