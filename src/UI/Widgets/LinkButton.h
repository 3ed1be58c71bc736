#pragma once

#include <QAbstractButton>

// A web link inside a window: its title underlined in the link colour, as large as its text and no larger, with
// the pointing-hand cursor. Clicks arrive through clicked().
class LinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    LinkButton(const QString &title, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
