#pragma once

#include <QString>

class ProgramFolder
{
public:
    // The folder that holds the running program's file, without a trailing separator.
    static QString Path();
};
