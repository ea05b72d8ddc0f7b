#pragma once

#include <QIcon>
#include <QPixmap>

// The program's picture: a silver compact disc, 32 x 32 pixels in the sixteen
// standard colours, optionally lettered "Vantrel" and "Audio" in red pixels.
// Drawn pixel by pixel, so it is the same on every machine.
class DiscIcon
{
public:
    static QPixmap Picture(bool lettered);
    static QIcon Icon(bool lettered);
};
