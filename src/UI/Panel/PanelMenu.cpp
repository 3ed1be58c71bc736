/*
 * Builds a context menu whose entries map, through an index kept in each QAction's data, to a
 * parallel list of callbacks; Exec runs the chosen callback only after the modal menu has
 * returned.
 */
#include "UI/Panel/PanelMenu.h"

#include "UI/Widgets/SystemColors.h"

#include <QAction>
#include <QMenu>

PanelMenu::PanelMenu(bool dark)
    : m_menu(std::make_unique<QMenu>())
{
    SystemColors(dark).Apply(m_menu.get());
}

PanelMenu::~PanelMenu() = default;

void PanelMenu::Add(const QString &title, std::function<void()> action)
{
    // "&" would otherwise mark a mnemonic letter and vanish from the title.
    QString text = title;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction *item = m_menu->addAction(text);
    // The index the callback is about to take in m_actions, so the action's data and the callback
    // list stay in step.
    item->setData(static_cast<int>(m_actions.size()));
    m_actions.append(std::move(action));
}

void PanelMenu::AddSeparator() { m_menu->addSeparator(); }

bool PanelMenu::Exec(const QPoint &globalPosition)
{
    QAction *chosen = m_menu->exec(globalPosition);
    if (!chosen || !chosen->data().isValid())
        return false;
    const int index = chosen->data().toInt();
    if (index < 0 || index >= m_actions.size())
        return false;
    // Copied out of the list before the call, so running it does not depend on m_actions staying
    // as it is.
    const std::function<void()> action = m_actions.at(index);
    if (action)
        action();
    return true;
}
