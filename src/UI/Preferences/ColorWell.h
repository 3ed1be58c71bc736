#pragma once

#include "Services/RgbaColor.h"

#include <QPointer>
#include <QPushButton>

#include <functional>

class QColorDialog;
class QDialog;

// A colour swatch over a checkerboard (the colours carry alpha). A click opens the one shared colour dialog,
// seeded with the well's colour; every colour picked there is applied at once, and Cancel brings the opening
// colour back.
class ColorWell : public QPushButton
{
    Q_OBJECT
public:
    ColorWell(const RgbaColor &color, QWidget *parent);

    RgbaColor Color() const { return m_color; }

    // Runs whenever the user changes the colour.
    std::function<void(const RgbaColor &)> Changed;
    // Shows the (modeless) dialog; replaced by tests so that nothing waits for a person.
    std::function<void(QDialog *)> ShowDialog;

    // The dialog shared by every well, made on first use.
    static QColorDialog *SharedDialog();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void OpenDialog();
    void ApplyFromDialog(const RgbaColor &color);

    RgbaColor m_color;
    RgbaColor m_openingColor;
    bool m_changedSinceOpening = false;
};
