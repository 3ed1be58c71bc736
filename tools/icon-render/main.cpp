// Renders the application icon's SVG into the PNG sizes of the icon theme, at build time.
//   icon-render <icon.svg> <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/<icon name>.png for each size.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, so three or more remaining arguments mean an SVG, a folder
    // and at least one size.
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 3) {
        std::fputs("usage: icon-render <icon.svg> <output folder> <size>...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(arguments[0]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "icon-render: %s is not a usable SVG\n", qPrintable(arguments[0]));
        return 1;
    }
    // completeBaseName keeps everything before the last dot, so icons/my.app.svg gives my.app.png.
    const QString name = QFileInfo(arguments[0]).completeBaseName() + QStringLiteral(".png");
    for (const QString &sizeText : arguments.mid(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        // Sizes run from 1 to 1024. The first bad size stops the run with exit code 2, after the
        // sizes before it have already been written.
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "icon-render: %s is not a size\n", qPrintable(sizeText));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        // For example, out and 48 give out/48x48/apps; the single %2 fills both places.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments[1]).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + QLatin1Char('/') + name, "PNG")) {
            std::fprintf(stderr, "icon-render: cannot write %s/%s\n", qPrintable(folder), qPrintable(name));
            return 1;
        }
    }
    return 0;
}
