#pragma once

#include "Services/Favorite.h"
#include "UI/Widgets/SystemColors.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>

// A top-level stand-in for the panel window: paints the panel's plain window colour, so offscreen pictures look
// like the panel.
class PanelHost : public QWidget
{
public:
    explicit PanelHost(bool dark = true)
        : m_dark(dark)
    {
        resize(600, 400);
    }

    void SetDark(bool dark)
    {
        m_dark = dark;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SystemColors(m_dark).WindowBackground.ToQColor());
    }

private:
    bool m_dark;
};

// Waits (without a modal loop of its own) for the next popup menu and chooses the entry with the title, or
// closes it when the title is empty. `titles` receives the menu's entries ("-" for a separator), `position` its
// top-left corner on the screen.
inline void ChooseFromNextMenu(const QString &title, QStringList *titles = nullptr, QPoint *position = nullptr)
{
    auto *timer = new QTimer;
    auto *tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, title, titles, position] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (++*tries > 500) {
                timer->deleteLater();
                delete tries;
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (position)
            *position = menu->pos();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            QString text = action->text();
            text.replace(QLatin1String("&&"), QLatin1String("&"));
            if (titles)
                titles->append(action->isSeparator() ? QStringLiteral("-") : text);
            if (!title.isEmpty() && text == title && !chosen)
                chosen = action;
        }
        if (!chosen) {
            menu->close();
            return;
        }
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start(10);
}

// A point of a widget in its window, for the window-level mouse functions (Qt's real dispatch: masks, enter and
// leave, implicit grabs).
inline QPoint InWindow(const QWidget *widget, QPoint local) { return widget->mapTo(widget->window(), local); }

inline QPoint CenterInWindow(const QWidget *widget) { return InWindow(widget, widget->rect().center()); }

// Renders a widget at a device pixel ratio, the way the screen would draw it.
inline QImage RenderAt(QWidget *widget, qreal ratio)
{
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline Favorite MakeFavorite(FavoriteType type, const QString &name, const QString &target)
{
    Favorite favorite;
    favorite.Type = type;
    favorite.Name = name;
    favorite.Target = target;
    return favorite;
}

// Whether the popup panel's own animations (its fade-out and its entrance) have all ended, so what they leave
// behind is final however long the machine's load made them take.
inline bool PanelAnimationsEnded(const QWidget *panel)
{
    const QList<QAbstractAnimation *> animations
        = panel->findChildren<QAbstractAnimation *>(Qt::FindDirectChildrenOnly);
    return std::none_of(animations.begin(), animations.end(), [](const QAbstractAnimation *animation) {
        return animation->state() == QAbstractAnimation::Running;
    });
}
