#pragma once
#include "Services/Settings.h"
#include "platform/x11/X11Session.h"
