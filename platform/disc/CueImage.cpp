#include "CueImage.h"

#include "CueSheet.h"
#include "DiscImage.h"
#include "DiscTime.h"
#include "SheetFiles.h"
#include "TocRules.h"

namespace {

// Lays a sheet's files out one after another, each track's gaps as silence
// where it changes; the disc ends where a file ends, or is missing, before the sheet does.
class Layout
{
public:
    Layout(const QString &path, const CueSheet &sheet)
        : path(path)
        , sheetFiles(path)
        , sheet(sheet)
        , starts(sheet.tracks.size(), -1)
    {
    }

    std::unique_ptr<DiscMedium> run();

private:
    // A file being laid out: how far its sectors are on the disc.
    struct Cursor {
        const CueSheet::File &entry;
        int index;    // into files
        qint64 bytes; // as stored
        int frame = 0;
        qint64 byte = 0;
    };
    // Each step is false, with one log line, when the disc cannot be made.
    bool file(int f);
    bool mark(Cursor &at, const CueSheet::Mark &mark);
    // The file's sectors from where it is up to frame `to` (-1: its end) as the current track's.
    bool lay(Cursor &at, qint64 to);
    bool add(qint64 samples, int file, qint64 from, bool audio);
    bool silence(int sectors) { return add(qint64(sectors) * DiscTime::SamplesPerSector, -1, 0, true); }
    DiscMedium::Toc table() const;
    std::nullptr_t refuse(const char *why) const;

    const QString path;
    const SheetFiles sheetFiles;
    const CueSheet &sheet;
    DiscImage::Builder disc;
    std::vector<std::unique_ptr<SampleFile>> files;
    QList<qint64> starts;  // each track's INDEX 01 on the disc, in samples
    int current = -1;      // the track whose data is being laid out
    bool dataEnds = false; // a file ended, or was missing, before the sheet did
};

std::nullptr_t Layout::refuse(const char *why) const
{
    qWarning("CD: %s %s", why, qPrintable(path));
    return nullptr;
}

bool Layout::add(qint64 samples, int file, qint64 from, bool audio)
{
    if (disc.add(samples, file, from, audio))
        return true;
    refuse("more than a disc holds in");
    return false;
}

bool Layout::file(int f)
{
    const CueSheet::File &entry = sheet.files[f];
    const QString filePath = sheetFiles.find(entry.name);
    if (filePath.isEmpty()) {
        dataEnds = true;
        return true;
    }
    std::unique_ptr<SampleFile> samples = SampleFile::open(
        filePath, entry.decoded ? SampleFile::Kind::Decoded : SampleFile::Kind::Raw, 0, entry.bigEndian);
    if (!samples)
        return false;
    // Bytes as stored: a BIN's sectors are the track mode's size; decoded audio is four bytes a sample.
    Cursor at{entry, int(files.size()), samples->samples() * 4};
    files.push_back(std::move(samples));
    for (const CueSheet::Mark &m : sheet.marks) {
        if (m.file == f && !mark(at, m))
            return false;
        if (dataEnds)
            return true;
    }
    return lay(at, -1);
}

bool Layout::mark(Cursor &at, const CueSheet::Mark &mark)
{
    if (mark.frame < at.frame) {
        refuse("index going backwards in");
        return false;
    }
    if (!lay(at, mark.frame))
        return false;
    if (dataEnds)
        return true;
    if (mark.track != current) {
        if ((current >= 0 && !silence(sheet.tracks[current].postgap)) || !silence(sheet.tracks[mark.track].pregap))
            return false;
        current = mark.track;
    }
    if (mark.start)
        starts[mark.track] = disc.samples();
    return true;
}

bool Layout::lay(Cursor &at, qint64 to)
{
    const CueSheet::Track &t = sheet.tracks[current >= 0 ? current : sheet.marks.first().track];
    const int frameBytes = at.entry.decoded ? DiscTime::SectorBytes : t.sectorBytes;
    qint64 bytes = to < 0 ? at.bytes - at.byte : (to - at.frame) * frameBytes;
    if (bytes > at.bytes - at.byte) {
        bytes = at.bytes - at.byte;
        dataEnds = true;
    }
    // A BIN's part sector at its end is no sector; decoded audio plays to its last sample.
    if (!at.entry.decoded)
        bytes -= bytes % frameBytes;
    const qint64 samples = bytes / frameBytes * DiscTime::SamplesPerSector + bytes % frameBytes / 4;
    if (!add(samples, t.audio ? at.index : -1, at.byte / 4, t.audio))
        return false;
    at.frame += int(bytes / frameBytes);
    at.byte += bytes;
    return true;
}

// The disc ends where its data does: a track whose audio never came is not on it.
DiscMedium::Toc Layout::table() const
{
    DiscMedium::Toc toc{{}, sheet.title, sheet.performer};
    for (int t = 0; t < sheet.tracks.size() && starts[t] >= 0 && starts[t] < disc.samples(); ++t) {
        const CueSheet::Track &track = sheet.tracks[t];
        const int first = int(starts[t] / DiscTime::SamplesPerSector);
        if (!toc.tracks.isEmpty())
            toc.tracks.last().endSector = first;
        toc.tracks.append({track.number, first, disc.sector(), track.audio, track.title, track.performer});
    }
    return toc;
}

std::unique_ptr<DiscMedium> Layout::run()
{
    for (int f = 0; f < sheet.files.size() && !dataEnds; ++f) {
        if (!file(f))
            return nullptr;
    }
    if (files.empty())
        return refuse("none of the files named is there for");
    if (!dataEnds && current >= 0 && !silence(sheet.tracks[current].postgap))
        return nullptr;
    if (!disc.fillSector())
        return refuse("more than a disc holds in");
    const DiscMedium::Toc toc = table();
    if (!TocRules::sane(toc))
        return refuse("no playable table of contents in");
    return disc.build(toc, std::move(files));
}

} // namespace

std::unique_ptr<DiscMedium> CueImage::open(const QString &path)
{
    const std::optional<CueSheet> sheet = CueSheet::parse(SheetFiles::decode(SheetFiles(path).text()), path);
    if (!sheet) {
        qWarning("CD: no CUE sheet we can play in %s", qPrintable(path));
        return nullptr;
    }
    return Layout(path, *sheet).run();
}
