#pragma once

#include "XvfbServer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The world of a benchmark binary: a temporary home (HOME and the XDG folders) and a private X server that Qt
// will use through xcb, never the user's. Make it before the application object.
class BenchSession
{
public:
    BenchSession(int width = 1280, int height = 1024);
    // False, with the reason printed, when the server did not start.
    bool IsReady() const;
    QString Display() const { return m_xvfb->Display(); }

private:
    QTemporaryDir m_home;
    std::unique_ptr<XvfbServer> m_xvfb;
};
