# A GTK 3 program that copies a photo, as an image viewer does: GTK offers the picture in a dozen forms and
# encodes it in the one asked for only when a reader asks, which for a large photo takes it seconds.
#   python3 gtk_picture_owner.py WIDTH HEIGHT
#     copies a picture of noise (which does not compress, as a camera's photo barely does) and prints "ready"
#     once it owns the clipboard; runs until it is ended.
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk  # noqa: E402

width, height = int(sys.argv[1]), int(sys.argv[2])
pixels = GLib.Bytes.new(os.urandom(width * height * 3))
picture = GdkPixbuf.Pixbuf.new_from_bytes(pixels, GdkPixbuf.Colorspace.RGB, False, 8, width, height, width * 3)
Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_image(picture)
print("ready", flush=True)
Gtk.main()
