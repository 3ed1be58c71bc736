#pragma once
#include "Services/Settings.h"
