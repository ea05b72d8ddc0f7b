/*
 * Tries the commands in the caller's order; an empty command or a failed start moves on to the
 * next.
 */
#include "ProgramLauncher.h"

#include <QProcess>
#include <QStandardPaths>

bool ProgramLauncher::StartFirstFound(const QList<QStringList> &commands)
{
    for (const QStringList &command : commands) {
        const QString path = command.isEmpty() ? QString() : QStandardPaths::findExecutable(command.first());
        if (!path.isEmpty() && QProcess::startDetached(path, command.mid(1)))
            return true;
    }
    return false;
}
