#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QThread>

#include <memory>

class StatusNotifierWatcherObject;

// A desktop's tray host as far as a tray item sees it, on the test's private session bus: it owns
// "org.kde.StatusNotifierWatcher", says a host is registered and records the items that register. It answers
// from a thread of its own, because Qt asks it synchronously on the GUI thread. Make it before the first tray
// item: Qt decides once per process whether a watcher exists.
//
// It also reads an item as a tray would (tooltip, menu layout) and clicks its menu items; those calls run on
// the calling thread, waiting with a deadline while the event loop serves the item.
class StatusNotifierWatcherStub
{
public:
    struct MenuEntry
    {
        int Id = 0;
        QString Label;
        bool Visible = true;
        bool Separator = false;
    };

    StatusNotifierWatcherStub();
    ~StatusNotifierWatcherStub();

    bool Registered() const { return m_registered; }
    // "service/path" of each registered item.
    QStringList Items() const;
    bool WaitForItem();

    // The item's tooltip title; empty when it cannot be read.
    QString ToolTip();
    // The item's menu, top level, in order.
    QList<MenuEntry> Layout();
    bool Click(int id);
    // What a tray does when its icon is clicked: asks the item to act, at that point on the screen.
    bool Activate(int x, int y);

private:
    bool ItemAddress(QString &service, QString &path);
    QString MenuPath(const QString &service, const QString &path);

    QThread m_thread;
    StatusNotifierWatcherObject *m_watcher = nullptr;
    QDBusConnection m_hostConnection;
    QDBusConnection m_client;
    bool m_registered = false;
};
