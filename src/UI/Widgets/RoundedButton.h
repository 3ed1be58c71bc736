#pragma once

#include <QPushButton>

// A push button drawn the way the windows' frames expect: the bevel sits 6 px inside the frame on the left and
// right, so a button framed at x 14 lines up with labels at x 20. Clicks count over the whole frame.
class RoundedButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int BevelInset = 6;

    RoundedButton(const QString &title, QWidget *parent);

    // The rectangle the bevel is drawn in, in the button's coordinates.
    QRect BevelRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
