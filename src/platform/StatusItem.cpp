#include "platform/StatusItem.h"

#include <QCursor>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/Logging.h"

namespace {

class SystemTrayStatusItem final : public StatusItem
{
public:
    SystemTrayStatusItem()
    {
        m_tray.setToolTip(ToolTipFor({}));
        // A left click opens the menu too: many trays only open it on a right click otherwise. A second click
        // soon after the first at the same place arrives as a double click; it is still a click on the icon.
        QObject::connect(&m_tray, &QSystemTrayIcon::activated, &m_tray,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                                 && m_menu && !m_menu->isVisible())
                                 m_menu->popup(QCursor::pos());
                         });
    }

    void SetIcon(const QIcon &icon) override
    {
        m_tray.setIcon(icon);
        if (!m_tray.isVisible()) {
            if (!QSystemTrayIcon::isSystemTrayAvailable())
                qCWarning(lcApp) << "No system tray answers on D-Bus or X11; the status icon and its menu are hidden";
            m_tray.show();
        }
    }

    void SetTitle(const QString &title, int) override
    {
        const QString tip = ToolTipFor(title);
        // Every change is a message to the tray host: send only real changes.
        if (tip != m_tray.toolTip())
            m_tray.setToolTip(tip);
    }

    void SetMenu(QMenu *menu) override
    {
        m_menu = menu;
        m_tray.setContextMenu(menu);
    }

    // Qt decides once per process, the first time it is asked, whether a StatusNotifier host is there, and it
    // follows an embedding tray that comes or goes: its answer is whether the icon can be seen.
    bool IsInTray() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

private:
    QSystemTrayIcon m_tray;
    QPointer<QMenu> m_menu;
};

}

QString StatusItem::ToolTipFor(const QString &title)
{
    if (title.isEmpty())
        return QStringLiteral("Tavrenk");
    return QStringLiteral("Tavrenk —") + title;
}

std::unique_ptr<StatusItem> StatusItem::CreateSystemTray() { return std::make_unique<SystemTrayStatusItem>(); }
