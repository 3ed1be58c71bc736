#pragma once

#include <functional>

// The X display went away: the server ended, or a connection of the program's broke. Nothing can be shown or read
// from the desktop any more, so the program saves what it holds and ends. Every connection's watcher reports
// here; the application decides what the ending does.
namespace DisplayLoss {

// Runs on the GUI thread, at most once. It ends the process and does not return; it must neither run an event
// loop nor wait for the GUI thread (it may be called from inside the platform plugin).
void SetHandler(std::function<void()> handler);

// Any thread, any number of times: the first report hands the handler to the GUI thread.
void Report();
bool Reported();
// True once the application said what a loss does.
bool HasHandler();

// GUI thread, for a loss that cannot wait for the event loop (the caller ends the process when this returns):
// runs the handler at once. Returns only when there is no handler, or when the handler is already running
// further up this thread's stack.
void HandleNow();

void ResetForTesting();

}
