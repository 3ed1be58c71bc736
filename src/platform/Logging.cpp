#include "platform/Logging.h"

// Info and above by default: debug lines are for a user who asks for them.
Q_LOGGING_CATEGORY(lcApp, "tavrenk.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcX11, "tavrenk.x11", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTriggers, "tavrenk.triggers", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClipboard, "tavrenk.clipboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "tavrenk.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWeb, "tavrenk.web", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "tavrenk.update", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTimer, "tavrenk.timer", QtInfoMsg)
