#pragma once

#include <chrono>
#include <functional>

// The worker threads that run blocking HTTP transfers, apart from the global pool the clipboard uses, so a slow
// site can never hold up clipboard work. Results reach the GUI thread through PostResult.
namespace NetworkPool {

// Higher runs first when tasks wait: a title the user asked for is not queued behind many icon searches.
constexpr int IconPriority = 0;
constexpr int TitlePriority = 10;
// Update checks and downloads the user asked for.
constexpr int UpdatePriority = 20;

// Runs the task on the pool. After Shutdown the task is dropped.
void Start(std::function<void()> task, int priority);

// Posts a completion to the GUI thread (MainThread::Post). It is dropped if the pool was shut down (or reset
// for the next test) before it runs.
void PostResult(std::function<void()> completion);

// At quit, while the application object still exists: aborts every transfer and waits for the pool to empty.
void Shutdown();

// Tests: true once no task is queued or running, within the deadline.
bool WaitForIdleForTesting(std::chrono::milliseconds deadline);
// Tests: aborts and drains what runs, drops completions not yet delivered, and opens the pool again.
void ResetForTesting();

}
