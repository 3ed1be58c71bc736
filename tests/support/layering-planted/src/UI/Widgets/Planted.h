#pragma once
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Widgets/StaticLabel.h"
