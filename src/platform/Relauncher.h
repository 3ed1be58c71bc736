#pragma once

#include <QString>

#include <optional>

// Starts the program again once this process has ended: a detached "/bin/sh" that waits for the process id to
// disappear, then execs the program. The id and the path reach the shell as positional parameters, so no
// character of the path is ever interpreted by it. The shell outlives the program.
namespace Relauncher {

// Waits for `processId`, then runs `executable`. The error text when the shell cannot be started. `shellId`
// receives the shell's process id.
std::optional<QString> StartAfter(qint64 processId, const QString &executable, qint64 *shellId = nullptr);

// StartAfter for this process and this program (the executable captured at start-up).
std::optional<QString> StartAfterThisProcess();

// Tests: another shell path (one that does not exist makes the start fail), and another program to start in
// place of this one. Empty restores the real one.
void SetShellForTesting(const QString &shell);
void SetTargetForTesting(const QString &executable);

}
