#pragma once

#include "DiscMedium.h"
#include "DiscTime.h"
#include "SampleFile.h"

#include <QList>

#include <memory>
#include <vector>

// A disc laid out from a sheet (CUE or cdrdao TOC): its sample timeline as
// stretches of files' audio, silence and data, one after another.
// Thread rule: as any DiscMedium; the builder on one thread.
class DiscImage : public DiscMedium
{
public:
    // A stretch of the disc's timeline, in samples from its start.
    struct Piece {
        qint64 first;
        qint64 end;
        int file;    // into the files; -1 for silence or data
        qint64 from; // the file's sample at `first`
        bool audio;
    };

    // Builds the timeline piece by piece, then the disc.
    class Builder
    {
    public:
        // False when the disc would outgrow any real one.
        bool add(qint64 samples, int file, qint64 from, bool audio);
        bool silence(qint64 samples) { return add(samples, -1, 0, true); }
        // Silence up to the next sector's start.
        bool fillSector()
        {
            return silence((DiscTime::SamplesPerSector - length % DiscTime::SamplesPerSector)
                           % DiscTime::SamplesPerSector);
        }
        qint64 samples() const { return length; }
        int sector() const { return int(length / DiscTime::SamplesPerSector); }
        // Takes the files over; the table must be sane.
        std::unique_ptr<DiscImage> build(const Toc &toc, std::vector<std::unique_ptr<SampleFile>> &&files);

    private:
        QList<Piece> pieces;
        qint64 length = 0;
    };

    const Toc &toc() const override { return table; }
    bool readAudio(int sector, int count, char *data) override;
    void eject() override;
    bool mediumChanged() override { return false; }

private:
    DiscImage(const Toc &toc, const QList<Piece> &pieces, std::vector<std::unique_ptr<SampleFile>> &&files);

    const Toc table;
    QList<Piece> pieces;
    std::vector<std::unique_ptr<SampleFile>> files;
};
