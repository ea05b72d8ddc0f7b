#pragma once

#include <QString>

// Thread rule: any thread while the application object lives (an image's probe asks off the GUI thread); never waits.
class ProgramFolder
{
public:
    // The folder that holds the running program's file, without a trailing separator.
    static QString Path();
};
