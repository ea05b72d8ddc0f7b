/*
 * Lays stretches of file audio, silence and data end to end on one sample timeline and serves
 * sector reads from it. The builder appends the stretches, then hands them and the files to the
 * disc. A read walks them in order, filling the caller's buffer from files or with zeros.
 */
#include "DiscImage.h"

#include "TocRules.h"

#include <cstring>

bool DiscImage::Builder::add(qint64 samples, int file, qint64 from, bool audio)
{
    if (samples < 0 || length + samples > qint64(TocRules::MaxSectors) * DiscTime::SamplesPerSector)
        return false;
    if (samples > 0)
        pieces.append({length, length + samples, file, from, audio});
    length += samples;
    return true;
}

std::unique_ptr<DiscImage> DiscImage::Builder::build(const Toc &toc, std::vector<std::unique_ptr<SampleFile>> &&files)
{
    return std::unique_ptr<DiscImage>(new DiscImage(toc, pieces, std::move(files)));
}

DiscImage::DiscImage(const Toc &toc, const QList<Piece> &pieces, std::vector<std::unique_ptr<SampleFile>> &&files)
    : table(toc)
    , pieces(pieces)
    , files(std::move(files))
{
}

bool DiscImage::readAudio(int sector, int count, char *data)
{
    if (sector < 0 || count <= 0 || pieces.isEmpty() || sector + count > table.tracks.last().endSector)
        return false;
    qint64 at = qint64(sector) * DiscTime::SamplesPerSector;
    qint64 left = qint64(count) * DiscTime::SamplesPerSector;
    for (const Piece &p : pieces) {
        // Pieces leave no gaps, so the first one ending after `at` holds it.
        if (p.end <= at)
            continue;
        if (!p.audio)
            return false;
        // With 588 samples a sector, reading sector 1 across a piece ending at 1000 takes 412
        // samples here and 176 from the next.
        const qint64 n = std::min(left, p.end - at);
        if (p.file < 0)
            std::memset(data, 0, size_t(n * 4));
        else if (!files[size_t(p.file)]->read(p.from + at - p.first, n, data))
            return false;
        at += n;
        left -= n;
        data += n * 4;
        if (left == 0)
            return true;
    }
    // The last sector's part beyond the timeline's end.
    std::memset(data, 0, size_t(left * 4));
    return true;
}

void DiscImage::eject()
{
    files.clear();
    // Without pieces readAudio fails before indexing the emptied files; toc() keeps its table.
    pieces.clear();
}
