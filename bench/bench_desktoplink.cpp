// What publishing the player on the session bus adds to start-up: the first
// DesktopLink::Start of a process (loading libdbus, connecting, registering
// the object and the name), each in a fresh process against a private bus.
// Usage: bench_desktoplink [runs]   (21 by default)
#include "PrivateBus.h"
#include "ScriptedControl.h"
#include "TestEnvironment.h"
#include "platform/desktop/DesktopLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

namespace {

// One cold start, in this process; prints microseconds.
int OneStart(const char *bus)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    ScriptedControl mm;
    DesktopLink link(&mm);
    QElapsedTimer timer;
    timer.start();
    link.Start(QStringLiteral("Bench"));
    QTextStream(stdout) << timer.nsecsElapsed() / 1000 << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The control is a widget, but nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "once")
        return OneStart(argv[2]);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    TestEnvironment environment;
    PrivateBus bus;
    if (!bus.IsUp()) {
        QTextStream(stderr) << "dbus-daemon did not start\n";
        return 1;
    }
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("once"), bus.Address()});
        if (!child.waitForFinished(30000))
            return 1;
        times.append(child.readAllStandardOutput().trimmed().toDouble() / 1000);
    }
    std::sort(times.begin(), times.end());
    QTextStream(stdout) << "DesktopLink::Start, first in a process, private session bus: median "
                        << times[times.size() / 2] << " ms (min " << times.first() << ", max " << times.last()
                        << ") over " << runs << " runs\n";
    return 0;
}
