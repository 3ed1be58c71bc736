// Draws a contact sheet of every symbol the program ships, at the panel's two icon sizes (16 and 18 px), tinted
// as on a dark and on a light panel, at 1x and 2x density, for a person to look at.
//   symbol-sheet <output folder>
// writes <output folder>/symbols@1x.png and symbols@2x.png.
#include "UI/Widgets/SymbolIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int Cell = 40;
constexpr int Columns = 11;

QImage Sheet(const QStringList &names, qreal ratio)
{
    const int rows = (names.size() + Columns - 1) / Columns;
    QImage sheet(QSize(Cell * Columns, Cell * rows * 2) * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(0x32, 0x32, 0x32));
    QPainter painter(&sheet);
    painter.fillRect(QRect(0, Cell * rows, Cell * Columns, Cell * rows), QColor(0xEC, 0xEC, 0xEC));
    for (int i = 0; i < names.size(); ++i) {
        const int column = i % Columns;
        const int row = i / Columns;
        for (const bool dark : { true, false }) {
            const QColor tint = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
            const int top = (dark ? 0 : Cell * rows) + row * Cell;
            painter.drawPixmap(column * Cell + 4, top + 4, SymbolIcons::Pixmap(names[i], 16, ratio, tint));
            painter.drawPixmap(column * Cell + 22, top + 18, SymbolIcons::Pixmap(names[i], 18, ratio, tint));
        }
    }
    return sheet;
}

}

int main(int argc, char *argv[])
{
    // Drawn in memory: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 1) {
        std::fputs("usage: symbol-sheet <output folder>\n", stderr);
        return 2;
    }
    QStringList names;
    for (const QString &file : QDir(QStringLiteral(":/symbols")).entryList(QDir::Files, QDir::Name))
        names << file.chopped(4);
    if (names.isEmpty()) {
        std::fputs("symbol-sheet: the program's symbols are not among its resources\n", stderr);
        return 1;
    }
    if (!QDir().mkpath(arguments[0])) {
        std::fprintf(stderr, "symbol-sheet: cannot make %s\n", qPrintable(arguments[0]));
        return 1;
    }
    for (const qreal ratio : { 1.0, 2.0 }) {
        const QString path = QStringLiteral("%1/symbols@%2x.png").arg(arguments[0]).arg(int(ratio));
        if (!Sheet(names, ratio).save(path, "PNG")) {
            std::fprintf(stderr, "symbol-sheet: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
