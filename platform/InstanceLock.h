#pragma once

#include <QLockFile>
#include <QString>

// Tells whether another copy of the application is running, by a lock file
// in the user's runtime folder that this object holds for its whole life.
// Thread rule: GUI thread only.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &application);

    // The first call takes the lock when it is free; true when a live process
    // other than this object holds it.
    bool AnotherIsRunning();

    // The run is over: the next copy may start.
    void Release() { lock.unlock(); }

private:
    bool NamesLiveCopy() const;

    QLockFile lock;
};
