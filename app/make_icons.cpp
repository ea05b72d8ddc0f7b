// Writes the window icon's picture as the desktop's icons, one PNG per size:
// <folder>/<n>x<n>/apps/vantrel-audio.png for each size n given.
#include "platform/DiscIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Runs during the build, where there may be no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "usage: make_icons <folder> <size>...\n";
        return 2;
    }
    const QImage picture = DiscIcon::Picture(true).toImage();
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QString file = folder + QLatin1String("/vantrel-audio.png");
        // Enlarged, a pixel picture keeps its pixels sharp by nearest neighbour;
        // shrunk, that would drop whole rows of the lettering, so average instead.
        const auto mode = size < picture.width() ? Qt::SmoothTransformation : Qt::FastTransformation;
        if (size <= 0 || !QDir().mkpath(folder)
            || !picture.scaled(size, size, Qt::IgnoreAspectRatio, mode).save(file)) {
            QTextStream(stderr) << "make_icons: cannot write " << file << '\n';
            return 1;
        }
    }
    return 0;
}
