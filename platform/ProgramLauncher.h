#pragma once

#include <QList>
#include <QStringList>

class ProgramLauncher
{
public:
    // Starts the first of the commands (a program's name, then its arguments)
    // whose program is found on PATH and starts, without a shell or waiting for
    // it. False when none started.
    static bool StartFirstFound(const QList<QStringList> &commands);
};
