#pragma once

// Points HOME and the XDG folders at a throw-away folder before anything runs (no test may touch the real
// home), makes C number parsing locale-independent and puts the X11 implementations behind the platform
// facilities, as the program's main does.
void PrepareTestProcess();
