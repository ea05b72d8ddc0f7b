#include "ProgramLauncher.h"

#include <QProcess>
#include <QStandardPaths>

bool ProgramLauncher::StartFirstFound(const QStringList &programs)
{
    for (const QString &program : programs) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return true;
    }
    return false;
}
