#pragma once
#include "UI/Panel/PopupPanel.h"
#include <QWidget>
