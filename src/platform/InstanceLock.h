#pragma once

#include <QString>

// One running copy per user: an exclusive advisory lock on a file, held until the process ends (the kernel
// drops it then, however the process ends) or until it is released.
namespace InstanceLock {

enum class Result { Acquired, HeldElsewhere, Failed };

// Takes the lock without waiting. The file is created when missing and stays open until Release; the process
// holds one such lock at a time.
Result Acquire(const QString &path);
// Lets go of the lock this process holds, for an ending that cannot wait for the process to be gone.
void Release();

}
