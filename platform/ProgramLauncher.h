#pragma once

#include <QStringList>

class ProgramLauncher
{
public:
    // Starts the first of the named programs that is found on PATH and starts,
    // without arguments, a shell or waiting for it. False when none started.
    static bool StartFirstFound(const QStringList &programs);
};
