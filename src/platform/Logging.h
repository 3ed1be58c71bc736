#pragma once

#include <QLoggingCategory>

// One logging category per area. Warnings show by default; everything, the trigger decisions included, with
// QT_LOGGING_RULES="tavrenk.*=true". Nothing the user copied or typed, and no secret, is ever logged.
// The program's own machinery (task queues, worker threads), which belongs to no one area.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcX11)
Q_DECLARE_LOGGING_CATEGORY(lcTriggers)
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcTimer)
