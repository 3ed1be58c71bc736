#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

// A context menu of the panel: a new menu per request, no key shortcuts, styled for the panel's appearance. The
// chosen entry's action runs after the menu has closed, so it may rebuild the view that opened the menu.
class PanelMenu
{
public:
    explicit PanelMenu(bool dark);
    ~PanelMenu();
    PanelMenu(const PanelMenu &) = delete;
    PanelMenu &operator=(const PanelMenu &) = delete;

    void Add(const QString &title, std::function<void()> action);
    void AddSeparator();
    bool IsEmpty() const { return m_actions.isEmpty(); }

    // Shows the menu with its top-left corner at the global point and waits for it to close; then runs the
    // chosen entry's action, if any. True when an entry was chosen.
    bool Exec(const QPoint &globalPosition);

    QMenu *Menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    QList<std::function<void()>> m_actions;
};
