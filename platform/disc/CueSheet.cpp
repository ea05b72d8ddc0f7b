#include "CueSheet.h"

#include "DiscTime.h"
#include "TocRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr int MaxFiles = 99;

// Words of a line; a quoted run is one word without its quotes.
QStringList wordsOf(const QString &line)
{
    static const QRegularExpression word(QStringLiteral(R"re("([^"]*)"?|(\S+))re"));
    QStringList words;
    for (const QRegularExpressionMatch &m : word.globalMatch(line))
        words.append(m.hasCaptured(1) ? m.captured(1) : m.captured(2));
    return words;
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

// The words after the command, as one text.
QString restOf(const QStringList &words)
{
    return words.mid(1).join(QLatin1Char(' '));
}

// Reads the sheet line by line, each command by the statement of its name.
class Parser
{
public:
    explicit Parser(const QString &name)
        : name(name)
    {
    }

    std::optional<CueSheet> run(const QString &text);

private:
    // False when the line makes the sheet unreadable; `command` is the line's first word in capitals.
    using Statement = bool (Parser::*)(const QString &command, const QStringList &words);
    bool file(const QString &command, const QStringList &words);
    bool track(const QString &command, const QStringList &words);
    bool index(const QString &command, const QStringList &words);
    bool gap(const QString &command, const QStringList &words);
    bool once(const QString &command, const QStringList &words);
    bool credit(const QString &command, const QStringList &words);
    static Statement statementOf(const QString &command);

    CueSheet::Track *lastTrack() { return sheet.tracks.isEmpty() ? nullptr : &sheet.tracks.last(); }
    // Whether the last track has its INDEX 01 yet.
    bool started() const
    {
        return !sheet.marks.isEmpty() && sheet.marks.last().track == sheet.tracks.size() - 1
               && sheet.marks.last().start;
    }

    const QString name;
    CueSheet sheet;
    QStringList seen; // CATALOG, and each track's FLAGS and ISRC, as seen so far
    bool noted = false;
    int lineNumber = 0;
};

Parser::Statement Parser::statementOf(const QString &command)
{
    static constexpr std::pair<const char *, Statement> statements[]{
        {"FILE", &Parser::file},    {"TRACK", &Parser::track},     {"INDEX", &Parser::index}, {"PREGAP", &Parser::gap},
        {"POSTGAP", &Parser::gap},  {"CATALOG", &Parser::once},    {"FLAGS", &Parser::once},  {"ISRC", &Parser::once},
        {"TITLE", &Parser::credit}, {"PERFORMER", &Parser::credit}};
    for (const auto &[keyword, statement] : statements) {
        if (command == QLatin1String(keyword))
            return statement;
    }
    return nullptr;
}

// FILE name type; an unquoted name may hold blanks.
bool Parser::file(const QString &, const QStringList &words)
{
    const QString type = words.size() >= 3 ? words.last().toUpper() : QString();
    static const QStringList raw{QStringLiteral("BINARY"), QStringLiteral("MOTOROLA")};
    static const QStringList decoded{QStringLiteral("WAVE"), QStringLiteral("FLAC"), QStringLiteral("AIFF"),
                                     QStringLiteral("MP3")};
    if (sheet.files.size() >= MaxFiles || !(raw.contains(type) || decoded.contains(type)))
        return false;
    sheet.files.append({words.mid(1, words.size() - 2).join(QLatin1Char(' ')), type == QLatin1String("MOTOROLA"),
                        decoded.contains(type)});
    return true;
}

// TRACK number mode: numbers rising, each track started before the next.
bool Parser::track(const QString &, const QStringList &words)
{
    const CueSheet::Track *last = lastTrack();
    bool numeric = false;
    const int number = words.size() == 3 ? words[1].toInt(&numeric) : 0;
    const int bytes = words.size() == 3 ? sectorBytesOf(words[2]) : 0;
    if (sheet.files.isEmpty() || !numeric || number <= (last ? last->number : 0) || number > TocRules::MaxTracks
        || bytes == 0 || (last && !started()))
        return false;
    sheet.tracks.append({number, bytes, words[2].toUpper() == QLatin1String("AUDIO"), 0, 0, {}, {}});
    return true;
}

// INDEX number mm:ss:ff: one INDEX 00 at most, before INDEX 01; one INDEX 01. Later indexes are only checked.
bool Parser::index(const QString &, const QStringList &words)
{
    bool numeric = false;
    const int index = words.size() == 3 ? words[1].toInt(&numeric) : -1;
    const int frame = words.size() == 3 ? DiscTime::parse(words[2]) : -1;
    if (!lastTrack() || !numeric || index < 0 || index > 99 || frame < 0)
        return false;
    const int current = int(sheet.tracks.size() - 1);
    const bool marked = !sheet.marks.isEmpty() && sheet.marks.last().track == current;
    if ((index == 0 && marked) || (index == 1 && started()))
        return false;
    if (index <= 1)
        sheet.marks.append({int(sheet.files.size() - 1), current, frame, index == 1});
    return true;
}

// PREGAP or POSTGAP mm:ss:ff of the last track.
bool Parser::gap(const QString &command, const QStringList &words)
{
    CueSheet::Track *last = lastTrack();
    const int length = words.size() == 2 ? DiscTime::parse(words[1]) : -1;
    if (!last || length < 0)
        return false;
    (command == QLatin1String("PREGAP") ? last->pregap : last->postgap) = length;
    return true;
}

// CATALOG once before the tracks; FLAGS and ISRC once a track. Nothing the disc depends on.
bool Parser::once(const QString &command, const QStringList &)
{
    const bool trackWide = command != QLatin1String("CATALOG");
    const QString key = command + QString::number(trackWide ? sheet.tracks.size() : 0);
    if (!noted && (seen.contains(key) || trackWide != bool(lastTrack()))) {
        qWarning("CD: %s: a repeated or misplaced %s on line %d ignored", qPrintable(name), qPrintable(command),
                 lineNumber);
        noted = true;
    }
    seen.append(key);
    return true;
}

// TITLE or PERFORMER of the last track, or of the album before the first.
bool Parser::credit(const QString &command, const QStringList &words)
{
    CueSheet::Track *last = lastTrack();
    if (command == QLatin1String("TITLE"))
        (last ? last->title : sheet.title) = restOf(words);
    else
        (last ? last->performer : sheet.performer) = restOf(words);
    return true;
}

std::optional<CueSheet> Parser::run(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QStringList words = wordsOf(line);
        if (words.isEmpty())
            continue;
        const QString command = words.first().toUpper();
        const Statement statement = statementOf(command);
        if (statement && !(this->*statement)(command, words))
            return std::nullopt;
    }
    if (sheet.tracks.isEmpty() || !started())
        return std::nullopt;
    return sheet;
}

} // namespace

std::optional<CueSheet> CueSheet::parse(const QString &text, const QString &name)
{
    return Parser(name).run(text);
}
