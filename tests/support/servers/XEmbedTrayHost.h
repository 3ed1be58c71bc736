#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

struct _XDisplay;

// The older kind of system tray, as a panel without StatusNotifier support runs it: it owns the screen's
// "_NET_SYSTEM_TRAY_S0" selection on a connection of its own, announces itself, and docks the icon window that
// asks (reparented into a strip at the top left of the screen, mapped; a later request replaces it). Its events are
// served from the GUI thread's event loop. Make it before the tray item, and with no StatusNotifier watcher on the bus.
class XEmbedTrayHost : public QObject
{
public:
    explicit XEmbedTrayHost(const QString &display);
    ~XEmbedTrayHost() override;

    bool IsRunning() const { return m_host != 0; }
    // The latest docked icon's place on the screen; empty until one is docked and mapped.
    QRect IconOnScreen() const;

private:
    void Serve();

    _XDisplay *m_display = nullptr;
    unsigned long m_host = 0;
    unsigned long m_icon = 0;
    unsigned long m_opcode = 0;
    QTimer m_poll;
};
