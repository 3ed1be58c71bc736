// Pictures of the preferences window for a person to look at (shots mode), a check of such pictures (--check)
// and the live-preview driver of the X11 test (--live). Runs in whatever HOME it is given; the shots mode
// seeds the preferences there.

#include "Services/FileStore.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "Services/ThemeService.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Preferences/PreferencesHost.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Widgets/PreviewPopup.h"
#include "platform/x11/X11Platform.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

// Names of the window pictures. Shots takes them by position, one per tab label, and writes the
// last one, general-trusted, separately.
const QStringList WindowShots { QStringLiteral("general"),  QStringLiteral("appearance"),
                                QStringLiteral("sections"), QStringLiteral("clipboard"),
                                QStringLiteral("snippets"), QStringLiteral("websites"),
                                QStringLiteral("folders"),  QStringLiteral("apps"),
                                QStringLiteral("files"),    QStringLiteral("timer"),
                                QStringLiteral("backup"),   QStringLiteral("general-trusted") };
// Whole-screen pictures; Check tests only that they exist and are not flat, not their size.
const QStringList ScreenShots { QStringLiteral("appearance-with-panel"), QStringLiteral("theme-popup-open"),
                                QStringLiteral("hotkey-popup-open"), QStringLiteral("alert-add-preset"),
                                QStringLiteral("alert-rename") };

// Whether the panel was ever the active window: a live preview must never take the keyboard.
class ActivationWatch final : public QObject
{
public:
    // The watch must stay alive for as long as activations should be seen; Live keeps it on the
    // stack for the whole event loop.
    explicit ActivationWatch(QWidget *window) { window->installEventFilter(this); }
    bool Ever = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            Ever = true;
        // Returning false lets the window still receive every event the filter sees.
        return false;
    }
};

// Lets the window manager and the X server settle; no fixed wait: events are processed until `done` or 3 s.
void Settle(const std::function<bool()> &done = {})
{
    // quietRounds counts 20-millisecond rounds in which done held, or every round when no done is
    // given, and the rounds need not be consecutive. The function returns after 11 such rounds or
    // after 3 seconds, whichever comes first, whether or not done ever held.
    QElapsedTimer timer;
    timer.start();
    int quietRounds = 0;
    while (timer.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Delivers events posted during the round before done is checked.
        QApplication::sendPostedEvents();
        if (done && done())
            ++quietRounds;
        else if (!done)
            ++quietRounds;
        if (quietRounds > 10)
            break;
    }
}

void Seed()
{
    // Writes into the preferences and stores under whatever HOME the program runs in. Only Shots
    // calls it; Live sets the theme alone.
    Settings::SetPanelFontName(QStringLiteral("DejaVuSerif"));
    Settings::SetPanelFontSize(15);
    Settings::SetRailImageName(QStringLiteral("Alps"));
    Settings::SetThemeName(QStringLiteral("Nord"));

    auto snippets = std::make_shared<SnippetList>();
    snippets->push_back(std::make_shared<Snippet>(Snippet {
        QStringLiteral("Signature"), QStringLiteral("Best regards,\nAda Lovelace\nAnalytical Engines Ltd.") }));
    snippets->push_back(std::make_shared<Snippet>(
        Snippet { QStringLiteral("Long reply"),
                  QString("Thank you for your message; I will read it carefully and answer you by Friday.") }));
    snippets->push_back(std::make_shared<Snippet>(
        Snippet { QStringLiteral("Address"), QStringLiteral("12 Harbour Road, Port Elling") }));
    SnippetStore::Save(snippets);

    Settings::SetListUrls(
        { { QStringLiteral("Example"), QStringLiteral("https://example.com/") },
          { QStringLiteral("Weather"), QStringLiteral("https://weather.example.org/today?city=Elling") },
          { QStringLiteral("Notes"), QStringLiteral("file:///srv/notes.txt") } });
    const QString home = QDir::homePath();
    // Created because the folder list and a file entry below point into Documents.
    QDir(home).mkpath(QStringLiteral("Documents"));
    Settings::SetListFolders({ home, home + QStringLiteral("/Documents"), QStringLiteral("/") });
    Settings::SetListApps({ QStringLiteral("/usr/share/applications/org.example.Editor.desktop") });

    const QString sounds = home + QStringLiteral("/Sounds");
    QDir(home).mkpath(QStringLiteral("Sounds"));
    const QString sound = sounds + QStringLiteral("/A very long name for the sound that ends the countdown.mp3");
    QFile file(sound);
    // Writes a few bytes so the sound file exists on disk. If the open fails, the setting still
    // points at the path.
    if (file.open(QIODevice::WriteOnly))
        file.write("ID3");
    file.close();
    Settings::SetTimerSoundPath(sound);
    Settings::SetTimerPresets({ 5, 10, 25, 90 });

    auto files = std::make_shared<FileEntryList>();
    files->push_back(std::make_shared<FileEntry>(FileEntry { QStringLiteral("tone.mp3"), sound, QString(), false }));
    files->push_back(std::make_shared<FileEntry>(FileEntry { QStringLiteral("Quarterly report.pdf"),
                                                             home + QStringLiteral("/Documents/Quarterly report.pdf"),
                                                             QString(), true }));
    FileStore::Save(files);
}

PreferencesSeams Seams(bool trusted)
{
    // Starts from the real seams and replaces three of them: trust is fixed to the argument, and
    // opening accessibility settings and showing a dialog both do nothing.
    PreferencesSeams seams = PreferencesSeams::Real();
    seams.IsTrusted = [trusted] { return trusted; };
    seams.OpenAccessibilitySettings = [] {};
    seams.ShowDialog = [](QDialog *) {};
    return seams;
}

bool Save(const QImage &image, const QString &dir, const QString &name)
{
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// grabWindow(0) captures the whole primary screen, so these pictures include the panel and any
// pop-up lying outside the window.
QImage GrabScreen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// Opens the alert that `open` raises, takes its picture and cancels it.
bool ShootAlert(const std::function<void()> &open, const QString &dir, const QString &name)
{
    bool saved = false;
    // The zero timer fires only once an event loop turns, such as the modal loop that open()
    // enters when it raises an alert. look then polls every 20 ms until an active modal widget
    // exists.
    QTimer::singleShot(0, [&] {
        std::function<void()> look;
        look = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) {
                QTimer::singleShot(20, look);
                return;
            }
            Settle([modal] { return modal->isVisible(); });
            saved = Save(modal->grab().toImage(), dir, name);
            // reject is invoked by name, so this works for any dialog class. Closing the alert
            // ends its modal loop; saved is read only after open() returns.
            QMetaObject::invokeMethod(modal, "reject");
        };
        look();
    });
    open();
    return saved;
}

int Shots(const QString &dir)
{
    // The steps below depend on state left by earlier ones: the selected tab, pop-ups opened and
    // closed, and the selected table row.
    QDir().mkpath(dir);
    Seed();
    PopupPanel panel;
    PreferencesHost host(Seams(false));
    host.UsePanel(&panel);
    host.SubscribeToThemeChanges();
    host.ShowPreferences();
    PreferencesWindowController *prefs = host.Preferences();
    PrefsWindow *window = prefs->Window();
    // Waits up to 3 seconds for the window to become visible.
    Settle([window] { return window->isVisible(); });

    bool ok = true;
    const QStringList labels = PreferencesWindowController::TabLabels();
    // The picture of tab i is saved as WindowShots[i], so the order of TabLabels decides each
    // file's name.
    for (int i = 0; i < labels.size(); ++i) {
        prefs->SelectTab(labels[i]);
        Settle();
        ok &= Save(window->grab().toImage(), dir, WindowShots[i]);
    }

    prefs->SelectTab(QStringLiteral("Appearance"));
    // Waits until the panel is visible beside the window on the Appearance tab.
    Settle([&panel] { return panel.isVisible(); });
    ok &= Save(GrabScreen(), dir, QStringLiteral("appearance-with-panel"));

    auto *theme = window->findChild<PreviewPopup *>(QStringLiteral("appearance.theme"));
    theme->showPopup();
    Settle();
    // Highlighting an item previews it on the panel, as when the pointer rests on it.
    const QModelIndex item = theme->view()->model()->index(theme->findText(QStringLiteral("Dracula")), 0);
    theme->view()->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    theme->view()->scrollTo(item);
    Settle();
    ok &= Save(GrabScreen(), dir, QStringLiteral("theme-popup-open"));
    theme->hidePopup();
    Settle();

    prefs->SelectTab(QStringLiteral("General"));
    Settle();
    auto *hotkey = window->findChild<PreviewPopup *>(QStringLiteral("general.hotkey"));
    hotkey->showPopup();
    Settle();
    ok &= Save(GrabScreen(), dir, QStringLiteral("hotkey-popup-open"));
    hotkey->hidePopup();

    prefs->SelectTab(QStringLiteral("Timer"));
    Settle();
    ok &= ShootAlert([window] { window->findChild<QAbstractButton *>(QStringLiteral("timer.add"))->click(); }, dir,
                     QStringLiteral("alert-add-preset"));
    prefs->SelectTab(QStringLiteral("Files"));
    Settle();
    window->findChild<QTableView *>(QStringLiteral("files.table"))->selectRow(0);
    ok &= ShootAlert([window] { window->findChild<QAbstractButton *>(QStringLiteral("files.rename"))->click(); }, dir,
                     QStringLiteral("alert-rename"));

    // A second controller with trust turned on, shown by itself to picture the trusted variant of
    // the General tab.
    PreferencesWindowController trusted(Seams(true));
    trusted.Window()->show();
    Settle();
    ok &= Save(trusted.Window()->grab().toImage(), dir, QStringLiteral("general-trusted"));
    // Exit 1 if any picture failed; the remaining pictures are still attempted after a failure.
    return ok ? 0 : 1;
}

// The window on its Appearance tab with the panel beside it, as the program shows them, reporting on standard
// output what the X11 tests need: the window, the panel and where the digit-hint box is in the window, where the
// theme pop-up's list opens, and every theme notice with the previewed theme, whether the panel is active and
// whether the pop-up's list is open.
int Live()
{
    // Starts from Nord so the theme notices have a known starting point; nothing else is seeded.
    Settings::SetThemeName(QStringLiteral("Nord"));
    QTextStream out(stdout);
    PopupPanel panel;
    // isActiveWindow reports only the present moment; the watch also remembers an activation that
    // has since ended.
    const ActivationWatch activation(&panel);
    PreferencesHost host(Seams(true));
    host.UsePanel(&panel);
    host.SubscribeToThemeChanges();
    host.ShowPreferences();
    PreferencesWindowController *prefs = host.Preferences();
    PrefsWindow *window = prefs->Window();
    prefs->SelectTab(QStringLiteral("Appearance"));
    auto *theme = window->findChild<PreviewPopup *>(QStringLiteral("appearance.theme"));
    QWidget *digits = window->findChild<QWidget *>(QStringLiteral("appearance.digitHints"));
    // The panel is the connection's context, so the handler goes away with it. Spaces in the theme
    // name become underscores so each field is one token: a theme "A B" prints as "theme A_B
    // digits 0 panelActive 0 open 1".
    QObject::connect(&ThemeService::Shared(), &ThemeService::Changed, &panel, [&] {
        // 1 only while the digit-hint setting is both previewed and on; a stored value that is not
        // a preview gives 0.
        const bool digitsPreviewed = Settings::IsPreviewed(Settings::Key::ShowDigitHints) && Settings::ShowDigitHints();
        out << "theme " << QString(ThemeService::Current().Name()).replace(QLatin1Char(' '), QLatin1Char('_'))
            << " digits " << (digitsPreviewed ? 1 : 0) << " panelActive "
            << (panel.isActiveWindow() || activation.Ever ? 1 : 0) << " open " << (theme->view()->isVisible() ? 1 : 0)
            << Qt::endl;
    });
    QTimer ready;
    ready.setInterval(50);
    // Reports once, when the window and the panel are both visible and the window is active, then
    // stops its own timer.
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (!window->isVisible() || !panel.isVisible() || !window->isActiveWindow())
            return;
        ready.stop();
        // Inside the window: a window manager frames and moves it after it shows, so only the X server knows
        // for certain where it ends up on the screen.
        const QRect box(digits->mapTo(window, QPoint(0, 0)), digits->size());
        // Line format: ready, the window id, the box's x, y, width and height in window
        // coordinates, then the panel's window id.
        out << "ready " << window->winId() << ' ' << box.x() << ' ' << box.y() << ' ' << box.width() << ' '
            << box.height() << ' ' << panel.winId() << Qt::endl;
    });
    ready.start();
    // The list is where the pointer must go: say where once it is on the screen.
    QTimer opened;
    opened.setInterval(50);
    QObject::connect(&opened, &QTimer::timeout, [&] {
        QWidget *list = theme->view();
        // The list's top-level window must be exposed, not only flagged visible, before its
        // position is read.
        if (!list->isVisible() || !list->window()->windowHandle() || !list->window()->windowHandle()->isExposed())
            return;
        opened.stop();
        // Unlike the ready box, this rectangle is in global screen coordinates.
        const QRect rect(list->mapToGlobal(QPoint(0, 0)), list->size());
        out << "opened " << rect.x() << ' ' << rect.y() << ' ' << rect.width() << ' ' << rect.height() << Qt::endl;
    });
    // "open" on standard input opens the theme pop-up's list; closing standard input ends the program.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t count = ::read(0, buffer, sizeof buffer);
        // count is 0 at end of input and negative on error, and either one ends the program. The
        // notifier is disabled first because a closed descriptor keeps reporting as readable.
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        // Any chunk that contains "open" counts. A later "open" restarts the timer, which reports
        // again once the list shows.
        if (QByteArray(buffer, static_cast<int>(count)).contains("open")) {
            theme->showPopup();
            opened.start();
        }
    });
    return QApplication::exec();
}

// Each expected picture must load, and each window picture must measure exactly PrefsWindow::Width
// by Height. A picture also fails if every third pixel in both directions equals the top-left one.
// All problems are reported before returning 1.
int Check(const QString &dir)
{
    int failures = 0;
    for (const QString &name : WindowShots + ScreenShots) {
        const QImage image(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (image.isNull()) {
            std::fprintf(stderr, "%s.png: missing or unreadable\n", qPrintable(name));
            ++failures;
            continue;
        }
        if (WindowShots.contains(name) && image.size() != QSize(PrefsWindow::Width, PrefsWindow::Height)) {
            std::fprintf(stderr, "%s.png: %dx%d, not %dx%d\n", qPrintable(name), image.width(), image.height(),
                         PrefsWindow::Width, PrefsWindow::Height);
            ++failures;
        }
        const QRgb first = image.pixel(0, 0);
        bool flat = true;
        // Sampling on a 3-pixel grid keeps the check quick; a picture that differs only between
        // samples still counts as flat.
        for (int y = 0; y < image.height() && flat; y += 3) {
            for (int x = 0; x < image.width() && flat; x += 3)
                flat = image.pixel(x, y) == first;
        }
        if (flat) {
            std::fprintf(stderr, "%s.png: one flat colour\n", qPrintable(name));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

}

int main(int argc, char **argv)
{
    // Checking only reads files, so it runs on the offscreen platform; this has to be set before
    // QApplication is built.
    if (argc == 3 && QByteArray(argv[1]) == "--check")
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a platform theme or style override from the desktop, the Fusion style and the
    // 13-pixel DejaVu Sans set below decide the look.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qunsetenv("QT_STYLE_OVERRIDE");
    X11Platform::Install();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Set after QApplication is built, so numbers are formatted with the C conventions.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);

    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--check"))
        return Check(args[2]);
    if (args.size() == 2 && args[1] == QLatin1String("--live"))
        return Live();
    // Any other single argument that does not start with -- is taken as the output folder.
    if (args.size() == 2 && !args[1].startsWith(QLatin1String("--")))
        return Shots(args[1]);
    std::fprintf(stderr, "usage: prefs-shots OUTDIR | --check OUTDIR | --live\n");
    return 2;
}
