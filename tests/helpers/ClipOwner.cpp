// A tiny X clipboard client for tests.
//   clip_owner own [--primary] [--for-ms N] MIME FILE [MIME FILE ...]
//     offers each MIME type with the bytes of its file on CLIPBOARD (or PRIMARY), prints "ready" and stays the
//     owner until it is killed, loses the selection, or N ms have passed.
//   clip_owner read MIME
//     prints the bytes CLIPBOARD holds for the type and exits (1 when it holds none).
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    const QString mode = args.takeFirst();
    if (mode == QLatin1String("read")) {
        if (args.size() != 1)
            return 2;
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!mime || !mime->hasFormat(args[0]))
            return 1;
        const QByteArray data = mime->data(args[0]);
        std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (mode != QLatin1String("own"))
        return 2;
    QClipboard::Mode selection = QClipboard::Clipboard;
    int forMs = -1;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--primary"))
            selection = QClipboard::Selection;
        else if (option == QLatin1String("--for-ms") && !args.isEmpty())
            forMs = args.takeFirst().toInt();
        else
            return 2;
    }
    if (args.isEmpty() || args.size() % 2 != 0)
        return 2;
    auto *mime = new QMimeData;
    for (int i = 0; i < args.size(); i += 2) {
        QFile file(args[i + 1]);
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        mime->setData(args[i], file.readAll());
    }
    QGuiApplication::clipboard()->setMimeData(mime, selection);
    if (forMs >= 0)
        QTimer::singleShot(forMs, &app, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
