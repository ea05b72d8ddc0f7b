#pragma once

#include "DiscMedium.h"

#include <QList>

// A CUE sheet and the files it names, read by our own code: every FILE line
// counts, whatever its name, paths relative to the sheet's folder. Audio
// comes straight from the files, PREGAP and POSTGAP as silence. Only regular
// files are opened, so a FIFO or a device in the sheet's place never blocks.
class CueImage : public DiscMedium
{
public:
    // None when the sheet or a file it names cannot be read, or the sheet makes no sense.
    static std::unique_ptr<CueImage> open(const QString &path);
    ~CueImage() override;

    const Toc &toc() const override { return table; }
    bool readAudio(int sector, int count, char *data) override;
    void eject() override;
    bool mediumChanged() override { return false; }

    // One stretch of the disc: sectors of a file, or silence when `file` is -1.
    struct Extent {
        int firstSector;
        int endSector;
        int file;      // a descriptor
        qint64 offset; // of the stretch's first sector in the file
        bool audio;
        bool bigEndian; // samples stored most significant byte first (MOTOROLA)
    };

private:
    CueImage(const Toc &toc, const QList<Extent> &extents, const QList<int> &files);

    Toc table;
    QList<Extent> extents;
    QList<int> files;
};
