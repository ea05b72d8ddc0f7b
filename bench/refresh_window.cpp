// bench_peers.sh's yardstick for the panel's idle cost with a disc: a window of
// the panel's size with its four fields and sixteen cells, which every 500 ms
// sets the texts and the cell colours the panel's refresh sets, the time
// moving on as a playing position would.
// Usage: refresh_window <width> <height>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdio>

namespace {

// Twips to the panel's pixels, 15 to one.
QRect Pixels(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

QLineEdit *Field(QWidget *window, const QRect &place, const QString &text)
{
    auto *field = new QLineEdit(text, window);
    field->setGeometry(place);
    field->setReadOnly(true);
    field->setFrame(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, QColor(0x00ff00));
    field->setPalette(palette);
    return field;
}

void Colour(QLineEdit *cell, const QColor &colour)
{
    QPalette palette = cell->palette();
    palette.setColor(QPalette::Base, colour);
    cell->setPalette(palette);
}

QString TwoDigits(int n)
{
    return QString::number(n % 100).rightJustified(2, u'0');
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: refresh_window <width> <height>\n", stderr);
        return 2;
    }
    QWidget window;
    window.setFixedSize(args.at(1).toInt(), args.at(2).toInt());
    QLineEdit *text1 = Field(&window, Pixels(570, 80, 5835, 1320), QStringLiteral("[00] 00:00"));
    QFont big = text1->font();
    big.setPointSize(24);
    text1->setFont(big);
    text1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLineEdit *mmlen = Field(&window, Pixels(1600, 600, 1095, 270), QStringLiteral("ReMein 00:00"));
    QLineEdit *mode = Field(&window, Pixels(1200, 810, 1080, 270), QStringLiteral("Mode"));
    Field(&window, Pixels(645, 1050, 2175, 270), QStringLiteral("File ： No Name"));
    std::array<QLineEdit *, 16> cells{};
    for (int i = 0; i < 16; ++i) {
        cells[i] = Field(&window, Pixels(3000 + i % 4 * 240, std::array{200, 470, 740, 995}[i / 4], 240, 270),
                         QString::number(i + 1));
        cells[i]->setAlignment(Qt::AlignCenter);
        Colour(cells[i], QColor(0x808080));
    }
    // A disc of three tracks, its second playing: every tick resets the disc's cells and marks the current one.
    constexpr int tracks = 3, current = 2;
    int halfSeconds = 0;
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        const int seconds = ++halfSeconds / 2;
        text1->setText(u'[' + TwoDigits(current) + QStringLiteral("] ") + TwoDigits(seconds / 60 % 60) + u':'
                       + TwoDigits(seconds % 60));
        mmlen->setText(QStringLiteral("ReMein 00:15"));
        mode->setText(QStringLiteral("Mode  Play"));
        for (int i = 0; i < tracks; ++i)
            Colour(cells[i], QColor(0xc0c000));
        Colour(cells[current - 1], QColor(0xc0c0ff));
        window.setWindowTitle(QStringLiteral("VantrelAudio 1.10"));
    });
    refresh.start(500);
    window.show();
    return app.exec();
}
