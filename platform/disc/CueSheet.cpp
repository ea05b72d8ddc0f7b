#include "CueSheet.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr int MaxFiles = 99;
constexpr int MaxTrackNumber = 99;

// Words of a line; a quoted run is one word without its quotes.
QStringList wordsOf(const QString &line)
{
    static const QRegularExpression word(QStringLiteral(R"re("([^"]*)"?|(\S+))re"));
    QStringList words;
    for (const QRegularExpressionMatch &m : word.globalMatch(line))
        words.append(m.hasCaptured(1) ? m.captured(1) : m.captured(2));
    return words;
}

// mm:ss:ff as sectors; -1 when malformed.
int sectorsOf(const QString &msf)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{1,3}):(\d{1,2}):(\d{1,2})$)"));
    const QRegularExpressionMatch m = pattern.match(msf);
    if (!m.hasMatch())
        return -1;
    const int minutes = m.captured(1).toInt(), seconds = m.captured(2).toInt(), frames = m.captured(3).toInt();
    if (seconds >= 60 || frames >= 75)
        return -1;
    return (minutes * 60 + seconds) * 75 + frames;
}

// Bytes a sector of a track mode takes in the file; 0 for an unknown mode.
int sectorBytesOf(const QString &mode)
{
    static const QList<std::pair<QString, int>> modes{
        {QStringLiteral("AUDIO"), 2352},      {QStringLiteral("CDG"), 2448},
        {QStringLiteral("MODE1/2048"), 2048}, {QStringLiteral("MODE1/2352"), 2352},
        {QStringLiteral("MODE2/2048"), 2048}, {QStringLiteral("MODE2/2324"), 2324},
        {QStringLiteral("MODE2/2336"), 2336}, {QStringLiteral("MODE2/2352"), 2352},
        {QStringLiteral("CDI/2336"), 2336},   {QStringLiteral("CDI/2352"), 2352}};
    for (const auto &[name, bytes] : modes) {
        if (mode.compare(name, Qt::CaseInsensitive) == 0)
            return bytes;
    }
    return 0;
}

// Whether track `track` has its INDEX 01 yet.
bool startsOf(const CueSheet &sheet, qsizetype track)
{
    return !sheet.marks.isEmpty() && sheet.marks.last().track == track && sheet.marks.last().start;
}

// The words after the command, as one text.
QString restOf(const QStringList &words)
{
    return words.mid(1).join(QLatin1Char(' '));
}

} // namespace

std::optional<CueSheet> CueSheet::parse(const QString &text, const QString &name)
{
    CueSheet sheet;
    QStringList once; // CATALOG, and each track's FLAGS and ISRC, as seen so far
    bool noted = false;
    int lineNumber = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QStringList words = wordsOf(line);
        if (words.isEmpty())
            continue;
        const QString command = words.first().toUpper();
        Track *track = sheet.tracks.isEmpty() ? nullptr : &sheet.tracks.last();
        if (command == QLatin1String("FILE")) {
            // FILE name type; an unquoted name may hold blanks.
            const QString type = words.size() >= 3 ? words.last().toUpper() : QString();
            static const QStringList raw{QStringLiteral("BINARY"), QStringLiteral("MOTOROLA")};
            static const QStringList decoded{QStringLiteral("WAVE"), QStringLiteral("FLAC"), QStringLiteral("AIFF"),
                                             QStringLiteral("MP3")};
            if (sheet.files.size() >= MaxFiles || !(raw.contains(type) || decoded.contains(type)))
                return std::nullopt;
            sheet.files.append({words.mid(1, words.size() - 2).join(QLatin1Char(' ')), type == QLatin1String("MOTOROLA"),
                                decoded.contains(type)});
        } else if (command == QLatin1String("TRACK")) {
            bool numeric = false;
            const int number = words.size() == 3 ? words[1].toInt(&numeric) : 0;
            const int bytes = words.size() == 3 ? sectorBytesOf(words[2]) : 0;
            const int after = track ? track->number : 0;
            if (sheet.files.isEmpty() || !numeric || number <= after || number > MaxTrackNumber || bytes == 0
                || (track && !startsOf(sheet, sheet.tracks.size() - 1)))
                return std::nullopt;
            sheet.tracks.append({number, bytes, words[2].toUpper() == QLatin1String("AUDIO"), 0, 0, {}, {}});
        } else if (command == QLatin1String("INDEX")) {
            bool numeric = false;
            const int index = words.size() == 3 ? words[1].toInt(&numeric) : -1;
            const int frame = words.size() == 3 ? sectorsOf(words[2]) : -1;
            if (!track || !numeric || index < 0 || index > 99 || frame < 0)
                return std::nullopt;
            const int current = int(sheet.tracks.size() - 1);
            // One INDEX 00 at most, before INDEX 01; one INDEX 01.
            const bool marked = !sheet.marks.isEmpty() && sheet.marks.last().track == current;
            if ((index == 0 && marked) || (index == 1 && startsOf(sheet, current)))
                return std::nullopt;
            if (index <= 1)
                sheet.marks.append({int(sheet.files.size() - 1), current, frame, index == 1});
        } else if (command == QLatin1String("PREGAP") || command == QLatin1String("POSTGAP")) {
            const int length = words.size() == 2 ? sectorsOf(words[1]) : -1;
            if (!track || length < 0)
                return std::nullopt;
            (command == QLatin1String("PREGAP") ? track->pregap : track->postgap) = length;
        } else if (command == QLatin1String("CATALOG") || command == QLatin1String("FLAGS")
                   || command == QLatin1String("ISRC")) {
            const bool trackWide = command != QLatin1String("CATALOG");
            const QString key = command + QString::number(trackWide ? sheet.tracks.size() : 0);
            if (!noted && (once.contains(key) || trackWide != bool(track))) {
                qWarning("CD: %s: a repeated or misplaced %s on line %d ignored", qPrintable(name), qPrintable(command),
                         lineNumber);
                noted = true;
            }
            once.append(key);
        } else if (command == QLatin1String("TITLE")) {
            (track ? track->title : sheet.title) = restOf(words);
        } else if (command == QLatin1String("PERFORMER")) {
            (track ? track->performer : sheet.performer) = restOf(words);
        }
    }
    if (sheet.tracks.isEmpty() || !startsOf(sheet, sheet.tracks.size() - 1))
        return std::nullopt;
    return sheet;
}
