#pragma once

#include <QIcon>
#include <QString>

#include <memory>

class QMenu;

// The program's permanent presence on the desktop: an icon with a menu, and a short title beside the image
// (the countdown or a new-version notice). GUI thread only.
class StatusItem
{
public:
    // Where the image sits relative to the title.
    static constexpr int ImageOnly = 1;
    static constexpr int ImageLeft = 2;

    virtual ~StatusItem() = default;

    virtual void SetIcon(const QIcon &icon) = 0;
    // A tray has no room for a title: it shows it in the tooltip (see ToolTipFor).
    virtual void SetTitle(const QString &title, int imagePosition) = 0;
    // The menu a click opens; the caller keeps ownership and keeps it alive while the item lives.
    virtual void SetMenu(QMenu *menu) = 0;
    // Whether a tray host shows the item now, so that the user can click it. Without one the menu cannot be
    // reached through the item.
    virtual bool IsInTray() const = 0;

    // "Tavrenk" alone, or "Tavrenk —" followed by the title (which starts with a blank).
    static QString ToolTipFor(const QString &title);

    // An item in the desktop's system tray (StatusNotifierItem, or the older embedding, as Qt finds). Without a
    // tray the item is simply not seen; the program keeps running.
    static std::unique_ptr<StatusItem> CreateSystemTray();
};
