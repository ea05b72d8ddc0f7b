#pragma once

#include "DiscMedium.h"

#include <QByteArray>

#include <optional>

// A table of contents as lines of text, as the disc probe hands it over a
// pipe: plain numbers, and names in hex so no byte of a CD-Text can break a line.
// Thread rule: any thread; it holds no state and never waits.
class TocText
{
public:
    struct Probed {
        DiscMedium::Toc toc;
        int driver; // the libcdio driver that read it
    };

    static QByteArray write(const Probed &probed);
    // None unless the text is complete and the table sane.
    static std::optional<Probed> read(const QByteArray &text);
};
