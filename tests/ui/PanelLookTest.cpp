// Pictures of the panel's body for a developer to look at, in a dark and a light theme at two densities, with a
// few pixels checked: the header symbol carries the accent, a hovered row shows the highlight over the items'
// backdrop.
#include "FakeDesktop.h"
#include "LookShots.h"
#include "PanelTestSupport.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/FaviconService.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelSectionView.h"

#include <QDir>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A stand-in application icon, drawn here: a rounded square with a soft vertical gradient and a white mark.
QIcon SampleAppIcon()
{
    QIcon icon;
    // Two sizes let the icon pick the closer pixmap on normal and high-density renders.
    for (const int side : { 32, 64 }) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, side);
        fill.setColorAt(0, QColor(88, 170, 255));
        fill.setColorAt(1, QColor(40, 100, 220));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The square is inset 6% with a 22% corner radius; at 64 pixels, that is a 56.32-pixel
        // square at 3.84 with a radius of 14.08.
        painter.drawRoundedRect(QRectF(side * 0.06, side * 0.06, side * 0.88, side * 0.88), side * 0.22, side * 0.22);
        painter.setBrush(Qt::white);
        // The white mark is a circle centred at half the side, 0.32 plus 0.18.
        painter.drawEllipse(QRectF(side * 0.32, side * 0.32, side * 0.36, side * 0.36));
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::shared_ptr<PanelItem> Row(const QString &title, const QString &symbol)
{
    auto item = std::make_shared<PanelItem>();
    item->Title = title;
    item->Symbol = symbol;
    return item;
}

QColor Over(const QColor &below, const QColor &above)
{
    // Paints `above` over `below` in a one-pixel premultiplied image with the painter's default
    // source-over mode, giving the colour the screen should show.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(below);
    QPainter painter(&pixel);
    painter.fillRect(0, 0, 1, 1, above);
    painter.end();
    return pixel.pixelColor(0, 0);
}

bool Near(const QColor &a, const QColor &b, int tolerance = 3)
{
    // Compares only the red, green and blue channels, allowing 3 levels either way; alpha is
    // ignored.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

}

class PanelLookTest : public TempHomeTest
{
protected:
    void TearDown() override
    {
        // Each test must leave FaviconService idle, which is checked for up to 30 seconds.
        EXPECT_TRUE(WaitUntil([] { return FaviconService::IsIdleForTesting(); }, 30s));
    }

    FakeWorkspace workspace;
};

TEST_F(PanelLookTest, SectionAndRail)
{
    // The fake workspace hands this icon out for files and apps, so the rail draws the sample
    // mark.
    workspace.FileIcon = SampleAppIcon();
    Settings::SetShowDigitHints(true);
    const QString folder = home.Root() + QStringLiteral("/Projects");
    QDir().mkpath(folder);
    const Favorite app = MakeFavorite(FavoriteType::App, QStringLiteral("Editor"),
                                      QStringLiteral("/usr/share/applications/editor.desktop"));
    const Favorite separator = MakeFavorite(FavoriteType::Separator, QString(), QStringLiteral("-"));
    const Favorite web
        = MakeFavorite(FavoriteType::Url, QStringLiteral("example.org"), QStringLiteral("https://example.org"));
    const Favorite projects = MakeFavorite(FavoriteType::Folder, QStringLiteral("Projects"), folder);
    Settings::SetFavorites({ app, web, separator, projects });

    // Each theme decides dark or light for the host and for the expected window colour below.
    for (const char *theme : { "Default", "Paper" }) {
        ThemeService::SetTheme(QLatin1String(theme));
        const bool dark = ThemeService::Current().IsDark();
        PanelHost host(dark);
        host.resize(300, 330);

        auto rail = new FavoritesRailView(&host);
        rail->Reload();
        rail->setGeometry(0, 0, 300, 48);

        auto def = std::make_shared<PanelSectionDef>();
        def->Title = QStringLiteral("Clipboard");
        def->Symbol = QStringLiteral("doc.on.clipboard");
        def->Mnemonic = QLatin1Char('C');
        // The rows each show one look: hovered, focused, dimmed, with inline buttons, a long title
        // and a placeholder.
        def->Items = [] {
            auto hovered = Row(QStringLiteral("Meeting notes for Thursday"), QStringLiteral("doc.plaintext"));
            auto focused = Row(QStringLiteral("https://example.org/a/rather/long/address/that/does/not/fit"),
                               QStringLiteral("link"));
            auto dimmed = Row(QStringLiteral("Quarterly report.pdf"), QStringLiteral("doc"));
            dimmed->Dimmed = true;
            auto buttons = Row(QStringLiteral("{ \"name\": \"tavrenk\" }"), QStringLiteral("curlybraces"));
            buttons->InlineActions
                = { PanelItemAction(QStringLiteral("arrow.up.right.square"), QStringLiteral("Open"), {}),
                    PanelItemAction(QStringLiteral("trash"), QStringLiteral("Delete"), {}) };
            auto photo = Row(QStringLiteral("Screenshot 1280 × 800"), QStringLiteral("photo"));
            auto placeholder = std::make_shared<PanelItem>();
            placeholder->Title = QStringLiteral("No pinned files yet");
            placeholder->IsPlaceholder = true;
            return PanelItemList { hovered, focused, dimmed, buttons, photo, placeholder };
        };
        auto *section = new PanelSectionView(def, 284, &host);
        section->move(8, 56);
        section->SetExpanded(true, false);
        // Rows.at(0) and Rows.at(1) are read right after expanding, so the builder must yield at
        // least two rows.
        HoverRowView *hovered = section->Rows.at(0);
        hovered->IsHovered = true;
        // The flags are set directly, and UpdateBackground then repaints with them.
        hovered->UpdateBackground();
        section->Rows.at(1)->IsFocused = true;
        section->Rows.at(1)->UpdateBackground();

        auto other = std::make_shared<PanelSectionDef>();
        other->Title = QStringLiteral("Files");
        other->Symbol = QStringLiteral("doc");
        other->Mnemonic = QLatin1Char('I');
        auto *collapsed = new PanelSectionView(other, 284, &host);
        // The collapsed section sits 4 pixels below the expanded one, and the host is resized to
        // fit it with an 8-pixel margin.
        collapsed->move(8, 56 + section->height() + 4);
        host.resize(300, collapsed->y() + collapsed->height() + 8);

        // As the screen draws it (run with QT_SCALE_FACTOR=2 for a high-density screen).
        const QImage grabbed = host.grab().toImage();
        SaveLookShot(grabbed,
                     QStringLiteral("section-%1-screen@%2x").arg(QLatin1String(theme)).arg(grabbed.devicePixelRatio()));
        for (const qreal ratio : { 1.0, 2.0 }) {
            const QImage shot = RenderAt(&host, ratio);
            SaveLookShot(shot, QStringLiteral("section-%1@%2x").arg(QLatin1String(theme)).arg(int(ratio)));

            // The hovered row: the highlight over the items' backdrop over the window.
            const QPoint probe = hovered->mapTo(&host, QPoint(3, hovered->height() / 2));
            const QColor window = SystemColors(dark).WindowBackground.ToQColor();
            // The expected colour is the highlight over the items' backdrop over the window, built
            // with two Over calls.
            const QColor expected = Over(Over(window, ThemeService::Current().ItemsBackground().ToQColor()),
                                         ThemeService::Current().Highlight().ToQColor());
            EXPECT_TRUE(Near(shot.pixelColor(probe * ratio), expected))
                << theme << ": " << shot.pixelColor(probe * ratio).name().toStdString() << " vs "
                << expected.name().toStdString();

            // The header symbol carries the accent's hue.
            const QColor accent = ThemeService::Current().Accent().ToQColor();
            // The header symbol's 18×18 box at (10, 8) in the section is scaled by the ratio to
            // image pixels.
            const QRect icon(section->mapTo(&host, QPoint(10, 8)) * ratio, QSize(18, 18) * ratio);
            bool accentFound = false;
            for (int y = icon.top(); y <= icon.bottom() && !accentFound; ++y) {
                for (int x = icon.left(); x <= icon.right() && !accentFound; ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    // A match needs a hue within 6 degrees of the accent and a saturation above 60
                    // of 255, which skips grey pixels whose hue is undefined.
                    accentFound = std::abs(pixel.hsvHue() - accent.hsvHue()) <= 6 && pixel.hsvSaturation() > 60;
                }
            }
            EXPECT_TRUE(accentFound) << theme;
        }

        // The rail alone, horizontal and vertical.
        for (const bool horizontal : { true, false }) {
            Settings::SetRailHorizontal(horizontal);
            PanelHost strip(dark);
            auto *r = new FavoritesRailView(&strip);
            r->Reload();
            // The rail's own length plus 40 pixels of slack gives the strip's long side.
            const int length = qRound(r->Length) + 40;
            strip.resize(horizontal ? QSize(length, 48) : QSize(48, length));
            r->setGeometry(strip.rect());
            for (const qreal ratio : { 1.0, 2.0 })
                SaveLookShot(RenderAt(&strip, ratio),
                             QStringLiteral("rail-%1-%2@%3x")
                                 .arg(QLatin1String(horizontal ? "horizontal" : "vertical"))
                                 .arg(QLatin1String(theme))
                                 .arg(int(ratio)));
        }
        // The horizontal setting is set back so the next theme's section shot starts with a
        // horizontal rail.
        Settings::SetRailHorizontal(true);
    }
}
