#pragma once

// GLib keeps its quark names in an array it allocates in its library constructor, 2,048 at a time. When a process
// registers more names than that (loading GStreamer's libav or "bad" plugins is enough: each registers hundreds of
// types), GLib moves them to a larger array and leaves the first behind on purpose, so that readers need no lock.
// That first array is allocated before main with only GLib and the dynamic loader on its stack, so no suppression
// by library can name it without hiding every GLib allocation, our own event handlers' among them. Under
// AddressSanitizer this finds that one array while GLib still points at it and tells LeakSanitizer to ignore it;
// elsewhere it does nothing. If GLib ever stores it differently, nothing is found and the leak is reported again.
void IgnoreGLibFirstQuarkBlock();
