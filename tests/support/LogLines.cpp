/*
 * Keeps one process-wide record behind a mutex. The constructor sets the category and clears the
 * lines, then installs Record as Qt's message handler. Record keeps the messages of that category
 * and passes every message to the handler it replaced. The destructor puts that handler back.
 */
#include "LogLines.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
QByteArray g_category;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void Record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard lock(g_mutex);
        // A message without a category is never kept; categories are compared by content.
        if (context.category && g_category == context.category)
            g_lines.append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}

}

LogLines::LogLines(const char *category)
{
    {
        std::lock_guard lock(g_mutex);
        g_category = category;
        g_lines.clear();
    }
    g_previous = qInstallMessageHandler(Record);
}

LogLines::~LogLines() { qInstallMessageHandler(g_previous); }

QStringList LogLines::Lines() const
{
    std::lock_guard lock(g_mutex);
    return g_lines;
}

int LogLines::Count(const QString &text) const
{
    std::lock_guard lock(g_mutex);
    return int(g_lines.filter(text).size());
}
