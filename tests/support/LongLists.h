#pragma once

// Lists long enough to make the panel taller than a screen, written to the storage folder of the current home:
// a clipboard history of "clipboard entry 0" … (newest first) and snippets "snippet 0" … ("text 0" …).
namespace LongLists {

// False when a file could not be written.
bool Write(int count);

}
