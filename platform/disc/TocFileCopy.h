#pragma once

#include <QString>

// A cdrdao TOC file copied with each data file it names given by its absolute
// path: libcdio looks for a relative one in the working folder, not beside
// the TOC file, and a process has only one working folder.
class TocFileCopy
{
public:
    // False when the TOC file is not a regular file of sane size, or names a
    // data file that is not a regular file (a FIFO would block its reader).
    static bool write(const QString &tocPath, const QString &copyPath);
};
