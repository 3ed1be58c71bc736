#pragma once

// Points HOME and the XDG folders at a throw-away folder before anything runs (no test may touch the real
// home) and makes C number parsing locale-independent, as the program's main does.
void PrepareTestProcess();
