// Writes the standard generated media into the folder given as the only argument.
#include "TestMedia.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_test_media <folder>\n";
        return 2;
    }
    return TestMedia::WriteStandardSet(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
