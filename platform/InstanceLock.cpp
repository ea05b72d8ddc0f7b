#include "InstanceLock.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The file name of the program a process runs; empty when it is gone or not ours to see.
QString ProgramOf(qint64 pid)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
}

} // namespace

InstanceLock::InstanceLock(const QString &application)
    : lock(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + application
           + QLatin1String(".lock"))
{
    // No age makes a lock stale: a long run keeps its lock. A copy that died
    // is still found out, by its lock naming no live copy.
    lock.setStaleLockTime(0);
}

bool InstanceLock::AnotherIsRunning()
{
    if (lock.isLocked() || lock.tryLock(0))
        return false;
    // A lock file that names no live copy of this program is left from one
    // that died, or is junk, whatever it holds. Removing it fails while a live
    // copy holds it, however it came to name something else.
    if (lock.error() == QLockFile::LockFailedError && !NamesLiveCopy() && lock.removeStaleLockFile())
        lock.tryLock(0);
    // A runtime folder we cannot write to says nothing about other copies;
    // better to run than to refuse to start.
    return !lock.isLocked() && lock.error() == QLockFile::LockFailedError;
}

bool InstanceLock::NamesLiveCopy() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock.getLockInfo(&pid, &host, &program) || pid <= 0 || pid == getpid())
        return false;
    const QString running = ProgramOf(pid);
    return !running.isEmpty() && running == ProgramOf(getpid());
}
