#include "InstanceLock.h"

#include <QStandardPaths>

InstanceLock::InstanceLock(const QString &application)
    : lock(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/'
           + application + QLatin1String(".lock"))
{
    // No age makes a lock stale: a long run keeps its lock. A copy that died
    // is still found out, by its process id no longer running.
    lock.setStaleLockTime(0);
}

bool InstanceLock::AnotherIsRunning()
{
    if (lock.isLocked() || lock.tryLock(0))
        return false;
    // A runtime folder we cannot write to says nothing about other copies;
    // better to run than to refuse to start.
    return lock.error() == QLockFile::LockFailedError;
}
