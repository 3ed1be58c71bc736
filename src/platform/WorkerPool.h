#pragma once

#include <functional>

// Runs work on the general thread pool. Tasks are handed over through a mutex-guarded queue, so the hand-off is
// visible to ThreadSanitizer (Qt's own pool synchronizes in code it cannot see).
namespace WorkerPool {

// Never waits. A task's exception is caught and logged.
void Run(std::function<void()> task);

}
