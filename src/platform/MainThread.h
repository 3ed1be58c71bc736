#pragma once

#include <functional>

// Hands work to the GUI thread. All posts, from every thread, run in one order; one task runs per turn of the
// event loop, so a task that runs a nested loop (a modal dialog) lets later posts run inside it, still in order.
namespace MainThread {

// Never waits. Posts made before the event loop runs wait for it.
void Post(std::function<void()> task);

bool IsCurrent();

}
