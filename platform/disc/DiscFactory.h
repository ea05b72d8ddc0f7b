#pragma once

#include "DiscMedium.h"

#include <QString>

#include <memory>

// Finds the disc at a place: a drive's device node, a disc image, or the
// system's default drive.
// Thread rule: any thread but the GUI's; open() waits on the medium as long as it takes.
class DiscFactory
{
public:
    // `place` empty: the system's default drive. None when there is no drive,
    // no disc or no readable image.
    static std::unique_ptr<DiscMedium> open(const QString &place);
    // The system's default drive; empty when there is none.
    static QString defaultDrive();
    // Whether the place is a drive's device node, whose disc may change.
    static bool isDrive(const QString &place);
};
