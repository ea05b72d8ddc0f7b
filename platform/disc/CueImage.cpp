#include "CueImage.h"

#include "CueSheet.h"
#include "DiscImage.h"
#include "SheetFiles.h"
#include "TocRules.h"

namespace {

constexpr qint64 SamplesPerSector = DiscImage::SamplesPerSector;

std::nullptr_t refuse(const char *why, const QString &path)
{
    qWarning("CD: %s %s", why, qPrintable(path));
    return nullptr;
}

} // namespace

std::unique_ptr<DiscMedium> CueImage::open(const QString &path)
{
    const SheetFiles sheetFiles(path);
    const std::optional<CueSheet> sheet = CueSheet::parse(SheetFiles::decode(sheetFiles.text()), path);
    if (!sheet)
        return refuse("no CUE sheet we can play in", path);

    DiscImage::Builder disc;
    std::vector<std::unique_ptr<SampleFile>> files;
    QList<qint64> starts(sheet->tracks.size(), -1); // each track's INDEX 01 on the disc, in samples
    int current = -1;                               // the track whose data is being laid out
    bool dataEnds = false;                          // a file ended, or was missing, before the sheet did
    for (int f = 0; f < sheet->files.size() && !dataEnds; ++f) {
        const CueSheet::File &file = sheet->files[f];
        const QString filePath = sheetFiles.find(file.name);
        if (filePath.isEmpty()) {
            dataEnds = true;
            break;
        }
        std::unique_ptr<SampleFile> samples = SampleFile::open(
            filePath, file.decoded ? SampleFile::Kind::Decoded : SampleFile::Kind::Raw, 0, file.bigEndian);
        if (!samples)
            return nullptr;
        const int index = int(files.size());
        // Bytes as stored: a BIN's sectors are the track mode's size; decoded audio is four bytes a sample.
        const qint64 fileBytes = samples->samples() * 4;
        files.push_back(std::move(samples));
        int frame = 0;
        qint64 byte = 0;
        // The file's sectors from `frame` up to `to` (-1: its end) as the current track's.
        const auto lay = [&](qint64 to) {
            const CueSheet::Track &t = sheet->tracks[current >= 0 ? current : sheet->marks.first().track];
            const int frameBytes = file.decoded ? DiscMedium::SectorBytes : t.sectorBytes;
            qint64 bytes = to < 0 ? fileBytes - byte : (to - frame) * frameBytes;
            if (bytes > fileBytes - byte) {
                bytes = fileBytes - byte;
                dataEnds = true;
            }
            // A BIN's part sector at its end is no sector; decoded audio plays to its last sample.
            if (!file.decoded)
                bytes -= bytes % frameBytes;
            const qint64 sampleCount = bytes / frameBytes * SamplesPerSector + bytes % frameBytes / 4;
            if (!disc.add(sampleCount, t.audio ? index : -1, byte / 4, t.audio))
                return false;
            frame += int(bytes / frameBytes);
            byte += bytes;
            return true;
        };
        for (const CueSheet::Mark &mark : sheet->marks) {
            if (mark.file != f)
                continue;
            if (mark.frame < frame)
                return refuse("index going backwards in", path);
            if (!lay(mark.frame))
                return refuse("more than a disc holds in", path);
            if (dataEnds)
                break;
            if (mark.track != current) {
                if ((current >= 0 && !disc.silence(sheet->tracks[current].postgap * SamplesPerSector))
                    || !disc.silence(sheet->tracks[mark.track].pregap * SamplesPerSector))
                    return refuse("more than a disc holds in", path);
                current = mark.track;
            }
            if (mark.start)
                starts[mark.track] = disc.samples();
        }
        if (!dataEnds && !lay(-1))
            return refuse("more than a disc holds in", path);
    }
    if (files.empty())
        return refuse("none of the files named is there for", path);
    if ((!dataEnds && current >= 0 && !disc.silence(sheet->tracks[current].postgap * SamplesPerSector))
        || !disc.fillSector())
        return refuse("more than a disc holds in", path);

    // The disc ends where its data does: a track whose audio never came is not on it.
    DiscMedium::Toc toc{{}, sheet->title, sheet->performer};
    for (int t = 0; t < sheet->tracks.size() && starts[t] >= 0 && starts[t] < disc.samples(); ++t) {
        const CueSheet::Track &track = sheet->tracks[t];
        const int first = int(starts[t] / SamplesPerSector);
        if (!toc.tracks.isEmpty())
            toc.tracks.last().endSector = first;
        toc.tracks.append({track.number, first, disc.sector(), track.audio, track.title, track.performer});
    }
    if (!TocRules::sane(toc))
        return refuse("no playable table of contents in", path);
    return disc.build(toc, std::move(files));
}
