#include "OwnXvfbMain.h"

// Tests that need the real X clipboard, keyboard focus or desktop services.
int main(int argc, char **argv) { return RunTestsOnOwnXvfb(argc, argv, {}); }
