#pragma once

#include <QDBusConnection>
#include <QProcess>

// A session bus of the test's own: a dbus-daemon started for it and ended
// with it, and connections to it by name.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    // False when the daemon did not come up within its deadline.
    bool IsUp() const { return !address.isEmpty(); }
    QString Address() const { return address; }
    // A new connection; each name is one client of the bus.
    QDBusConnection Connect(const QString &name) const;

private:
    QProcess daemon;
    QString address;
};
