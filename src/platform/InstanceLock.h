#pragma once

#include <QString>

// One running copy per user: an exclusive advisory lock on a file, held until the process ends (the kernel
// drops it then, however the process ends).
namespace InstanceLock {

enum class Result { Acquired, HeldElsewhere, Failed };

// Takes the lock without waiting. The file is created when missing and stays open for the rest of the run.
Result Acquire(const QString &path);

}
