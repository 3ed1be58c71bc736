/*
 * A push button that paints a colour swatch and edits its colour through one colour dialog that
 * every well shares. A click runs OpenDialog, which gets the dialog from SharedDialog, cuts the
 * previous owner's connections, records the opening colour and connects the dialog's live colour
 * changes, Cancel and OK to this well. Each live change goes through ApplyFromDialog, which stores
 * the colour, repaints and calls Changed. The file-level pointers g_dialog and g_owner are the
 * state all wells share.
 */
#include "UI/Preferences/ColorWell.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// A guarded pointer, so it reads null once the dialog has been deleted, and SharedDialog then
// makes a new one.
QPointer<QColorDialog> g_dialog;
// The well the dialog currently serves; its signals are reconnected when another well opens it.
QPointer<ColorWell> g_owner;

// Copies the colour's floating-point channels, alpha included, into an RgbaColor.
RgbaColor FromQColor(const QColor &color)
{
    float r = 0, g = 0, b = 0, a = 1;
    color.getRgbF(&r, &g, &b, &a);
    return { r, g, b, a };
}

}

ColorWell::ColorWell(const RgbaColor &color, QWidget *parent)
    : QPushButton(parent)
    , m_color(color)
{
    connect(this, &QPushButton::clicked, this, &ColorWell::OpenDialog);
}

QColorDialog *ColorWell::SharedDialog()
{
    if (!g_dialog) {
        g_dialog = new QColorDialog();
        // Closing the dialog only hides it, so the next well can reuse it.
        g_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // The platform's dialog gives no live changes, and the default colours' alpha must survive.
        g_dialog->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::ShowAlphaChannel);
        g_dialog->setWindowTitle(QStringLiteral("Colors"));
        // The dialog has no parent widget, so it is deleted when the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_dialog.data(), &QObject::deleteLater);
    }
    return g_dialog;
}

void ColorWell::OpenDialog()
{
    QColorDialog *dialog = SharedDialog();
    // This runs even when the same well opens the dialog again, so each signal stays connected to
    // one well only once.
    if (g_owner) {
        dialog->disconnect(g_owner);
        g_owner->m_changedSinceOpening = false;
    }
    g_owner = this;
    m_openingColor = m_color;
    m_changedSinceOpening = false;
    // Seeding first, so that the seed itself is not taken as the user's change.
    dialog->setCurrentColor(m_color.ToQColor());
    connect(dialog, &QColorDialog::currentColorChanged, this,
            [this](const QColor &color) { ApplyFromDialog(FromQColor(color)); });
    // Cancel puts back the colour seen at opening, but only after a live change: open on red, drag
    // to blue, Cancel gives red again and calls Changed with red.
    connect(dialog, &QDialog::rejected, this, [this] {
        if (!m_changedSinceOpening)
            return;
        m_changedSinceOpening = false;
        m_color = m_openingColor;
        update();
        if (Changed)
            Changed(m_color);
    });
    connect(dialog, &QDialog::accepted, this, [this] { m_changedSinceOpening = false; });
    // The ShowDialog hook replaces the plain show, raise and activate sequence.
    if (ShowDialog) {
        ShowDialog(dialog);
    } else {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

void ColorWell::ApplyFromDialog(const RgbaColor &color)
{
    m_changedSinceOpening = true;
    m_color = color;
    update();
    if (Changed)
        Changed(m_color);
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // The swatch is inset 6 px at the sides and 5 px at top and bottom, and is clipped so edge
    // cells stay inside it.
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    painter.save();
    painter.setClipRect(swatch);
    const int cell = 4;
    for (int y = swatch.top(); y <= swatch.bottom(); y += cell) {
        for (int x = swatch.left(); x <= swatch.right(); x += cell) {
            // Cell parity from the offset inside the swatch: the cell at offset (4, 0) is column
            // 1, row 0, so the sum is 1 and it is grey.
            const bool dark = ((x - swatch.left()) / cell + (y - swatch.top()) / cell) % 2 == 1;
            painter.fillRect(QRect(x, y, cell, cell), dark ? QColor(204, 204, 204) : Qt::white);
        }
    }
    // Painted over the checkerboard, so a translucent colour lets the squares show through.
    painter.fillRect(swatch, m_color.ToQColor());
    painter.restore();
    painter.setPen(palette().color(QPalette::Mid));
    // Shrunk by one pixel so the outline stays inside the swatch rectangle.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
