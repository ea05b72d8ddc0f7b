#include "TocImage.h"

#include "DiscImage.h"
#include "DiscTime.h"
#include "ImageFile.h"
#include "SheetFiles.h"
#include "TocRules.h"
#include "TocSheet.h"

#include <QHash>

namespace {

// As many files as a CUE sheet may name: each name is looked for in the
// folder, and each file at each offset holds a descriptor while the disc is in.
constexpr int MaxFiles = 99;

// Lays the sheet's tracks out one after another, opening each file once.
class Layout
{
public:
    explicit Layout(const QString &path)
        : path(path)
        , sheetFiles(path)
    {
    }

    std::unique_ptr<DiscMedium> run(const TocSheet &sheet);

private:
    // A stretch of the disc: `samples` of file `file` from `from`, or silence (file -1).
    struct Piece {
        qint64 samples;
        int file;
        qint64 from;
    };
    // The track's items, silence first when it starts past their end; false when the disc
    // cannot be made, `cut` when it ends within the track.
    bool lay(const TocSheet::Track &track, bool &cut);
    // False when the item cannot be laid out; `cut` when the disc ends within it.
    bool item(const TocSheet::Track &track, const TocSheet::Item &item, Piece &piece, bool &cut);
    // The file an item names, opened once: its index in files (audio only) and the samples it holds;
    // false, with one log line, when it cannot be read.
    bool open(const QString &filePath, const TocSheet::Track &track, const TocSheet::Item &item, int &index,
              qint64 &held);
    std::nullptr_t refuse(const char *why);
    // What the sheet gets wrong and is read as libcdio reads it, one log line each.
    void bend(const char *what);
    // As the builder's add, logging a disc too long.
    bool add(qint64 samples, int file, qint64 from, bool audio);

    const QString path;
    const SheetFiles sheetFiles;
    DiscImage::Builder disc;
    std::vector<std::unique_ptr<SampleFile>> files;
    QHash<QString, QString> found; // a name in the sheet to the file that stands for it, empty when none
    QHash<QString, int> opened;    // a file, its offset and byte order, to its index in files
    int named = 0;
    int there = 0;
};

std::nullptr_t Layout::refuse(const char *why)
{
    qWarning("CD: %s is no TOC we can play: %s", qPrintable(path), why);
    return nullptr;
}

void Layout::bend(const char *what)
{
    qInfo("CD: %s: %s", qPrintable(path), what);
}

bool Layout::add(qint64 samples, int file, qint64 from, bool audio)
{
    if (disc.add(samples, file, from, audio))
        return true;
    refuse("more than a disc holds");
    return false;
}

bool Layout::open(const QString &filePath, const TocSheet::Track &track, const TocSheet::Item &item, int &index,
                  qint64 &held)
{
    if (!track.audio) {
        const ImageFile data(filePath);
        held = (data.size() - item.byteOffset) / track.sectorBytes * DiscTime::SamplesPerSector;
        return data.isOpen();
    }
    const QString key = QStringLiteral("%1#%2%3").arg(filePath).arg(item.byteOffset).arg(item.swapped);
    if (!opened.contains(key)) {
        if (opened.size() >= MaxFiles)
            return refuse("more than 99 files"), false;
        // cdrdao reads a file named .wav as WAVE, any other as bare samples.
        const SampleFile::Kind kind = filePath.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)
                                          ? SampleFile::Kind::Decoded
                                          : SampleFile::Kind::Raw;
        std::unique_ptr<SampleFile> file = SampleFile::open(filePath, kind, item.byteOffset, item.swapped);
        if (!file)
            return false;
        opened.insert(key, int(files.size()));
        files.push_back(std::move(file));
    }
    index = opened.value(key);
    held = files[size_t(index)]->samples();
    return true;
}

bool Layout::item(const TocSheet::Track &track, const TocSheet::Item &item, Piece &piece, bool &cut)
{
    piece = {std::max<qint64>(item.length, 0), -1, 0};
    if (item.file.isEmpty())
        return true;
    ++named;
    if (!found.contains(item.file)) {
        if (found.size() >= MaxFiles)
            return refuse("more than 99 files"), false;
        found.insert(item.file, sheetFiles.find(item.file));
    }
    const QString filePath = found.value(item.file);
    if (filePath.isEmpty()) {
        // A missing file's stretch plays as silence where the sheet gives its length; else the disc ends here.
        cut = item.length < 0;
        return true;
    }
    ++there;
    qint64 held = 0;
    if (!open(filePath, track, item, piece.file, held))
        return false;
    piece.from = item.start;
    if (item.start > held) {
        bend("a file is shorter than where the sheet starts in it: read from its start");
        piece.from = 0;
    }
    // A file shorter than the sheet says ends the disc.
    const qint64 available = held - piece.from;
    cut = item.length > available;
    piece.samples = item.length >= 0 && !cut ? item.length : available;
    return true;
}

bool Layout::lay(const TocSheet::Track &track, bool &cut)
{
    QList<Piece> pieces;
    qint64 held = 0;
    for (const TocSheet::Item &i : track.items) {
        Piece piece;
        if (!item(track, i, piece, cut))
            return false;
        pieces.append(piece);
        held += piece.samples;
        if (cut)
            break;
    }
    if (!cut && track.start >= held) {
        bend("a track starts past its data: the gap is silence before it");
        pieces.prepend({track.start, -1, 0});
    }
    for (const Piece &piece : pieces) {
        if (!add(piece.samples, piece.file, piece.from, track.audio))
            return false;
    }
    return true;
}

std::unique_ptr<DiscMedium> Layout::run(const TocSheet &sheet)
{
    DiscMedium::Toc toc{{}, sheet.title, sheet.performer};
    bool cut = false;
    for (int t = 0; t < sheet.tracks.size() && !cut; ++t) {
        const TocSheet::Track &track = sheet.tracks[t];
        const qint64 first = disc.samples();
        if (!lay(track, cut))
            return nullptr;
        const qint64 start = first + std::max<qint64>(track.start, 0);
        if (!disc.fillSector() || (!cut && start >= disc.samples()))
            return refuse("a track starts past its end");
        if (!track.indexes.isEmpty() && start + track.indexes.last() >= disc.samples())
            bend("an index past its track's end is left out");
        if (start >= disc.samples())
            break;
        if (!toc.tracks.isEmpty())
            toc.tracks.last().endSector = int(start / DiscTime::SamplesPerSector);
        toc.tracks.append(
            {t + 1, int(start / DiscTime::SamplesPerSector), disc.sector(), track.audio, track.title, track.performer});
    }
    if (named > 0 && there == 0)
        return refuse("none of its files is there");
    if (!TocRules::sane(toc))
        return refuse("no playable table of contents");
    return disc.build(toc, std::move(files));
}

} // namespace

std::unique_ptr<DiscMedium> TocImage::open(const QString &path)
{
    const SheetFiles sheet(path);
    const std::optional<TocSheet> parsed = TocSheet::parse(sheet.text(), path);
    return parsed ? Layout(path).run(*parsed) : nullptr;
}
