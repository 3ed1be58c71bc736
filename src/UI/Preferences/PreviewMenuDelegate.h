#pragma once

#include <QObject>
#include <QString>

#include <functional>

class PreviewPopup;

// Previews what a pop-up's highlighted item would look like while its list is open, and ends the preview when
// the list closes.
class PreviewMenuDelegate : public QObject
{
    Q_OBJECT
public:
    PreviewMenuDelegate(PreviewPopup *popup, std::function<void(const QString &)> itemHighlighted,
                        std::function<void()> menuClosed, QObject *parent = nullptr);

    std::function<void(const QString &)> ItemHighlighted;
    std::function<void()> MenuClosed;
};
