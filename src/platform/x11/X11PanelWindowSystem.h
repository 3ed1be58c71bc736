#pragma once

#include "platform/PanelWindowSystem.h"

// The panel's focus hand-over on X11; none when Qt's X connection is not available.
std::unique_ptr<PanelWindowSystem> CreateX11PanelWindowSystem();
