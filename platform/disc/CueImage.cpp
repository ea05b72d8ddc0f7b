#include "CueImage.h"

#include "CueSheet.h"
#include "TocRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr qint64 MaxSheetBytes = 256 * 1024;

// A regular file opened for reading, never waiting on a FIFO or a device; -1 for anything else.
int openRegular(const QString &path, qint64 &size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = status.st_size;
    return fd;
}

bool readAt(int fd, char *data, qint64 bytes, qint64 offset)
{
    while (bytes > 0) {
        const ssize_t got = ::pread(fd, data, size_t(bytes), off_t(offset));
        if (got <= 0)
            return false;
        data += got;
        bytes -= got;
        offset += got;
    }
    return true;
}

// A file a sheet names: as written, relative to the sheet's folder; failing
// that, with Windows separators, or its bare name beside the sheet, as rips
// made elsewhere have it.
QString resolve(const QDir &folder, const QString &name)
{
    const QString slashed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString &candidate : {name, slashed, QFileInfo(slashed).fileName()}) {
        if (!candidate.isEmpty() && QFileInfo::exists(folder.filePath(candidate)))
            return folder.filePath(candidate);
    }
    return folder.filePath(name);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The disc's sectors one stretch after another, as the sheet lays them out.
class Layout
{
public:
    QList<CueImage::Extent> extents;
    int sector = 0;

    // False when the disc would outgrow any real one.
    bool add(qint64 sectors, int file, qint64 offset, bool audio, bool bigEndian)
    {
        if (sector + sectors > TocRules::MaxSectors)
            return false;
        if (sectors > 0)
            extents.append({sector, int(sector + sectors), file, offset, audio, bigEndian});
        sector += int(sectors);
        return true;
    }
    bool silence(int sectors) { return add(sectors, -1, 0, true, false); }
};

} // namespace

std::unique_ptr<CueImage> CueImage::open(const QString &path)
{
    qint64 size = 0;
    const int sheetFile = openRegular(path, size);
    if (sheetFile < 0)
        return nullptr;
    QByteArray bytes(size <= MaxSheetBytes ? size : 0, '\0');
    const bool read = size <= MaxSheetBytes && readAt(sheetFile, bytes.data(), size, 0);
    ::close(sheetFile);
    const std::optional<CueSheet> sheet = read ? CueSheet::parse(decode(bytes)) : std::nullopt;
    if (!sheet) {
        qWarning("CD: %s is no CUE sheet we can play", qPrintable(path));
        return nullptr;
    }

    const QDir folder = QFileInfo(path).absoluteDir();
    QList<int> files;
    const auto refuse = [&files](const char *why, const QString &what) {
        qWarning("CD: %s %s", why, qPrintable(what));
        for (int fd : files)
            ::close(fd);
        return nullptr;
    };
    Layout disc;
    QList<int> starts(sheet->tracks.size(), -1); // each track's INDEX 01 on the disc
    int current = -1;                            // the track whose data is being laid out
    bool dataEnds = false;                       // a file ended before the sheet did
    for (int f = 0; f < sheet->files.size() && !dataEnds; ++f) {
        const CueSheet::File &file = sheet->files[f];
        qint64 fileSize = 0;
        const QString filePath = resolve(folder, file.name);
        const int fd = openRegular(filePath, fileSize);
        if (fd < 0)
            return refuse("no regular file to read at", filePath);
        files.append(fd);
        int frame = 0;
        qint64 byte = 0;
        // The file's sectors from `frame` up to `to` (-1: its end) as the current track's.
        const auto lay = [&](qint64 to) {
            const CueSheet::Track &t = sheet->tracks[current >= 0 ? current : sheet->marks.first().track];
            const qint64 available = (fileSize - byte) / t.sectorBytes;
            qint64 sectors = to < 0 ? available : to - frame;
            if (sectors > available) {
                sectors = available;
                dataEnds = true;
            }
            if (!disc.add(sectors, fd, byte, t.audio, file.bigEndian))
                return false;
            frame += int(sectors);
            byte += sectors * t.sectorBytes;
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
                if ((current >= 0 && !disc.silence(sheet->tracks[current].postgap))
                    || !disc.silence(sheet->tracks[mark.track].pregap))
                    return refuse("more than a disc holds in", path);
                current = mark.track;
            }
            if (mark.start)
                starts[mark.track] = disc.sector;
        }
        if (!dataEnds && !lay(-1))
            return refuse("more than a disc holds in", path);
    }
    if (!dataEnds && current >= 0 && !disc.silence(sheet->tracks[current].postgap))
        return refuse("more than a disc holds in", path);

    // The disc ends where its data does: a track whose audio never came is not on it.
    Toc toc{{}, sheet->title, sheet->performer};
    for (int t = 0; t < sheet->tracks.size() && starts[t] >= 0 && starts[t] < disc.sector; ++t) {
        const CueSheet::Track &track = sheet->tracks[t];
        if (!toc.tracks.isEmpty())
            toc.tracks.last().endSector = starts[t];
        toc.tracks.append({track.number, starts[t], disc.sector, track.audio, track.title, track.performer});
    }
    if (!TocRules::sane(toc))
        return refuse("no playable table of contents in", path);
    return std::unique_ptr<CueImage>(new CueImage(toc, disc.extents, files));
}

CueImage::CueImage(const Toc &toc, const QList<Extent> &extents, const QList<int> &files)
    : table(toc)
    , extents(extents)
    , files(files)
{
}

CueImage::~CueImage()
{
    eject();
}

bool CueImage::readAudio(int sector, int count, char *data)
{
    if (sector < 0 || count <= 0)
        return false;
    for (const Extent &e : extents) {
        if (e.endSector <= sector)
            continue;
        if (e.firstSector > sector || !e.audio)
            return false;
        const int sectors = std::min(count, e.endSector - sector);
        const qint64 bytes = qint64(sectors) * SectorBytes;
        if (e.file < 0) {
            std::memset(data, 0, size_t(bytes));
        } else if (!readAt(e.file, data, bytes, e.offset + qint64(sector - e.firstSector) * SectorBytes)) {
            return false;
        } else if (e.bigEndian) {
            for (qint64 i = 0; i + 1 < bytes; i += 2)
                std::swap(data[i], data[i + 1]);
        }
        sector += sectors;
        count -= sectors;
        data += bytes;
        if (count == 0)
            return true;
    }
    return false;
}

void CueImage::eject()
{
    for (int fd : files)
        ::close(fd);
    files.clear();
    extents.clear();
}
