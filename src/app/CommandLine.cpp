#include "app/CommandLine.h"

#include "platform/Bundle.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace CommandLine {

namespace {

// An X session manager restores a program it saw at logout as `<program> -session <id>` (Qt also takes
// `--session`); QGuiApplication reads that pair itself, so it is left out here.
QStringList WithoutSessionPairs(const QStringList &arguments)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (i > 0 && (argument == QLatin1String("-session") || argument == QLatin1String("--session"))
            && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        rest << argument;
    }
    return rest;
}

}

std::optional<int> Handle(int argc, char *argv[])
{
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    // Nothing but a session pair starts the program: a restored copy meets the lock like any other start. So does
    // "--" alone, which ends the options with nothing after it.
    const QStringList rest = WithoutSessionPairs(raw);
    if (rest.size() <= 1 || (rest.size() == 2 && rest.at(1) == QLatin1String("--")))
        return std::nullopt;
    // QCommandLineParser names the program from the application's arguments; this one is gone before Qt's
    // GUI application is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrenk"));
    const QStringList arguments = WithoutSessionPairs(QCoreApplication::arguments());
    QCommandLineParser parser;
    // `-version` and `-help` as X11 programs (and Qt's own options) spell them; short options cannot be
    // bundled, so `-hv` is an unknown option rather than two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Favorites, clipboard history and snippets in a panel at the mouse pointer, for X11 desktops."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({ QStringLiteral("v"), QStringLiteral("version") },
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    const QString usage = QStringLiteral("Usage: tavrenk [--help | --version]\n");

    QString error;
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
    else if (parser.isSet(help) && parser.isSet(version))
        error = QStringLiteral("--help and --version cannot be combined.");
    if (!error.isEmpty()) {
        std::fprintf(stderr, "tavrenk: %s\n%s", qPrintable(error), qPrintable(usage));
        return 2;
    }
    if (parser.isSet(version)) {
        std::printf("Tavrenk %s\n", qPrintable(Bundle::ShortVersion()));
        return 0;
    }
    // parser.helpText() would start with its own usage line; ours names the two options.
    const QString helpText = parser.helpText();
    std::printf("%s%s", qPrintable(usage), qPrintable(helpText.mid(helpText.indexOf(QLatin1Char('\n')) + 1)));
    return 0;
}

QByteArray NoDisplayMessage()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return "Tavrenk needs an X11 display: this is a Wayland session without one (WAYLAND_DISPLAY is set, DISPLAY "
               "is not); log in with an X11 session.\n";
    return "Tavrenk needs an X11 display: DISPLAY is not set or cannot be opened.\n";
}

}
