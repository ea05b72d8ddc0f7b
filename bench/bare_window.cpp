// bench_peers.sh's yardstick for the panel's start-up and idle cost: an empty
// Qt Widgets window of the panel's size, shown and then idle.
// Usage: bare_window <width> <height>
#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: bare_window <width> <height>\n", stderr);
        return 2;
    }
    QWidget window;
    window.setFixedSize(args.at(1).toInt(), args.at(2).toInt());
    window.show();
    return app.exec();
}
