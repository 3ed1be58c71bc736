/*
 * Builds the windows' fonts at fixed pixel sizes in the preferred face, or in the application font
 * when that face is missing.
 */
#include "UI/Widgets/WindowFonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace {

QFont FontOfPixels(int pixels)
{
    QFont font = WindowFonts::FaceAvailable() ? QFont(WindowFonts::Face) : QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

}

bool WindowFonts::FaceAvailable()
{
    // The family list is read once per process, so a face installed later is not seen until the
    // program restarts.
    static const bool available = QFontDatabase::families().contains(Face);
    return available;
}

QFont WindowFonts::System() { return FontOfPixels(13); }

QFont WindowFonts::Small() { return FontOfPixels(11); }

QFont WindowFonts::Heading()
{
    QFont font = FontOfPixels(13);
    font.setBold(true);
    return font;
}
