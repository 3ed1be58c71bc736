#include "app/AppDelegate.h"
#include <X11/Xlib.h>
