#pragma once

#include <functional>

// The one way services ask the program to quit (after a settings import, after an update). The quit itself
// belongs to the application delegate, which services cannot reach, so it is a hook.
namespace AppQuit {

// Posts the quit to the main thread; never quits synchronously. Any thread.
void Post();

// The quit to run; the default is QCoreApplication::exit(0). An empty function restores the default.
void SetHandler(std::function<void()> handler);

}
