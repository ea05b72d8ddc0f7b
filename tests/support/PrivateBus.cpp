/*
 * Runs a dbus-daemon as a child process and learns its address from the line it prints; an address
 * left empty marks failure.
 */
#include "PrivateBus.h"

namespace {
constexpr int DeadlineMilliseconds = 10000;
}

PrivateBus::PrivateBus()
{
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!daemon.waitForStarted(DeadlineMilliseconds))
        return;
    // Output may come in pieces, so this waits for a whole line; a timeout or the daemon's end
    // stops it.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(DeadlineMilliseconds)) {
    }
    address = QString::fromUtf8(daemon.readLine().trimmed());
}

PrivateBus::~PrivateBus()
{
    daemon.terminate();
    // A daemon that ignores the polite request is killed.
    if (!daemon.waitForFinished(DeadlineMilliseconds))
        daemon.kill();
    daemon.waitForFinished(DeadlineMilliseconds);
}

QDBusConnection PrivateBus::Connect(const QString &name) const
{
    return QDBusConnection::connectToBus(address, name);
}
