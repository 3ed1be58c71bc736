// A line edit for paste tests: prints its window id, then its whole text after every change, one per line, and
// "context-menu" when a right click asks for its menu (which it does not open).
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>

#include <cstdio>

namespace {

class Field : public QLineEdit
{
protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        std::printf("context-menu\n");
        std::fflush(stdout);
        event->accept();
    }
};

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Field edit;
    edit.setWindowTitle(QStringLiteral("paste_target"));
    edit.resize(300, 40);
    QObject::connect(&edit, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("text:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    edit.show();
    std::printf("window:%llu\n", static_cast<unsigned long long>(edit.winId()));
    std::fflush(stdout);
    return app.exec();
}
