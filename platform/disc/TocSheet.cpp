/*
 * Turns the text of a cdrdao TOC into tracks made of audio items, with lengths in samples. The
 * text is first cut into tokens; a table then picks a handler by each statement's keyword, and the
 * handlers share one cursor over the tokens and one sheet being filled. A handler starts with the
 * cursor on its keyword and leaves it after its statement, where the next keyword is expected. The
 * first handler to return false ends the parse, and no sheet is given.
 */
#include "TocSheet.h"

#include "DiscTime.h"
#include "SheetFiles.h"
#include "TocRules.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A brace carries no text. The kind keeps a quoted "TRACK" from being taken for the keyword, and
// the line serves the log messages.
struct Token {
    enum Kind { Word, String, Open, Close } kind;
    QByteArray text;
    int line;
};

// The string whose opening quote is at `i`, escapes undone; `i` moves past its closing quote.
// A string ends at the end of its line when it is never closed.
QByteArray stringAt(const QByteArray &text, qsizetype &i)
{
    QByteArray s;
    for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
        // A backslash that is the last byte of the text has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            s.append(text[i]);
            continue;
        }
        // \ooo is a byte in octal; any other escaped character stands for itself.
        int octal = 0, digits = 0;
        // \303 gives 3 * 64 + 3 = 195, the first byte of a two-byte UTF-8 letter. The index stays
        // on the last digit taken, for the loop to step past.
        while (digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7')
            octal = octal * 8 + (text[++i] - '0'), ++digits;
        s.append(digits > 0 ? char(octal) : text[++i]);
    }
    ++i;
    return s;
}

// The text as words, strings (escapes undone) and braces; // comments dropped.
QList<Token> tokensOf(const QByteArray &text)
{
    QList<Token> tokens;
    int line = 1;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n')
            ++line;
        // Commas merely separate, as in the byte lists of CD_TEXT blocks.
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == ',' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '{' || c == '}') {
            tokens.append({c == '{' ? Token::Open : Token::Close, {}, line});
            ++i;
        } else if (c == '"') {
            tokens.append({Token::String, stringAt(text, i), line});
        } else {
            const qsizetype from = i;
            // The word has at least one byte, as the branches above took whatever could end it; so
            // the outer loop advances, and a handler may read a word's first byte.
            while (i < text.size() && !QByteArrayView(" \t\r\n\f\v,{}\"").contains(text[i])
                   && !(text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/'))
                ++i;
            tokens.append({Token::Word, text.mid(from, i - from), line});
        }
    }
    return tokens;
}

// A track mode's sector size in a data file; 0 for no mode.
int sectorBytesOf(const QByteArray &mode)
{
    // The lookup also tells whether a word is a mode at all, so no entry may have size 0.
    static const QList<std::pair<QByteArray, int>> modes{
        {"AUDIO", 2352},       {"MODE0", 2336},       {"MODE1", 2048},          {"MODE1_RAW", 2352}, {"MODE2", 2336},
        {"MODE2_FORM1", 2048}, {"MODE2_FORM2", 2324}, {"MODE2_FORM_MIX", 2336}, {"MODE2_RAW", 2352}};
    for (const auto &[name, bytes] : modes) {
        if (mode == name)
            return bytes;
    }
    return 0;
}

bool subChannel(const QByteArray &word)
{
    return word == "RW" || word == "RW_RAW";
}

// Reads the sheet statement by statement, each by the handler its keyword names.
class Parser
{
public:
    Parser(const QByteArray &text, const QString &name)
        : tokens(tokensOf(text))
        , name(name)
    {
    }

    std::optional<TocSheet> run();

private:
    // Tests the current token without consuming it; a string of the same text does not match, and
    // past the end the answer is false.
    bool at(const char *word) const { return atWord() && tokens[i].text == word; }
    bool atString() const { return i < tokens.size() && tokens[i].kind == Token::String; }
    bool atWord() const { return i < tokens.size() && tokens[i].kind == Token::Word; }
    bool fail(const char *why);
    void note(const char *what);
    // A length, MM:SS:FF or samples; -1 when the next word is none.
    qint64 length();
    void skipBlock();
    bool cdTextLanguage(bool take, QString &title, QString &performer);

    // One statement from its keyword on, within `track`, or before the first track when it is null;
    // false when the sheet gives no disc.
    using Statement = bool (Parser::*)(TocSheet::Track *track);
    static Statement statementOf(const QByteArray &keyword);
    bool statement();
    bool newTrack(TocSheet::Track *);
    bool catalog(TocSheet::Track *track);
    bool flag(TocSheet::Track *);
    bool noFlag(TocSheet::Track *);
    bool isrc(TocSheet::Track *track);
    bool cdText(TocSheet::Track *track);
    bool silence(TocSheet::Track *track);
    bool file(TocSheet::Track *track);
    bool start(TocSheet::Track *track);
    bool index(TocSheet::Track *track);

    const QList<Token> tokens;
    const QString name;
    // The token to read next. It can go past the end, so bounds are tested with < and not with !=.
    qsizetype i = 0;
    bool failed = false;
    bool noted = false;
    bool catalogSeen = false;
    TocSheet sheet;
};

// Returns false so that a caller can log and give up in one statement. Once the tokens have run
// out, the last one's line is named, or 0 if there were none.
bool Parser::fail(const char *why)
{
    if (!failed)
        qWarning("CD: %s is no TOC we can play: %s near line %d", qPrintable(name), why,
                 i < tokens.size() ? tokens[i].line : (tokens.isEmpty() ? 0 : tokens.last().line));
    failed = true;
    return false;
}

// Reports a statement that does not stop the parse, the first such one only. It reads the current
// token unchecked, so call it before the cursor leaves the keyword.
void Parser::note(const char *what)
{
    if (!noted)
        qWarning("CD: %s: %s near line %d ignored", qPrintable(name), what, tokens[i].line);
    noted = true;
}

// Consumes the word only when it is a length, so an optional length can be tried and the word left
// for the next statement. A plain number is samples already; 00:02:00 is 150 sectors of 588
// samples, 88200.
qint64 Parser::length()
{
    // Ten digits at most, so the conversion to qint64 cannot overflow.
    static const QRegularExpression samples(QStringLiteral(R"(^\d{1,10}$)"));
    if (!atWord())
        return -1;
    const QString word = QString::fromLatin1(tokens[i].text);
    if (samples.match(word).hasMatch()) {
        ++i;
        return word.toLongLong();
    }
    const int frames = DiscTime::parse(word);
    if (frames < 0)
        return -1;
    ++i;
    return qint64(frames) * DiscTime::SamplesPerSector;
}

// Needs the cursor on an opening brace and leaves it after the matching one: in { a { b } c } the
// depth goes 1, 2, 1, 0. A block that is never closed leaves it at the end of the tokens.
void Parser::skipBlock()
{
    int depth = 0;
    do {
        if (tokens[i].kind == Token::Open)
            ++depth;
        else if (tokens[i].kind == Token::Close)
            --depth;
        ++i;
    } while (depth > 0 && i < tokens.size());
}

// CD_TEXT { LANGUAGE_MAP { ... } LANGUAGE n { ... } ... } of the track, or of the album before the
// first: only the first language's text is taken.
bool Parser::cdText(TocSheet::Track *track)
{
    // References, so the language reader writes straight into the album or the track. They hold as
    // long as no track is added, which nothing inside the block does.
    QString &title = track ? track->title : sheet.title;
    QString &performer = track ? track->performer : sheet.performer;
    ++i;
    if (i >= tokens.size() || tokens[i].kind != Token::Open)
        return fail("CD_TEXT without its block");
    ++i;
    bool first = true;
    while (i < tokens.size() && tokens[i].kind != Token::Close) {
        // The map is not needed, as the first LANGUAGE block is taken whatever its number.
        if (at("LANGUAGE_MAP")) {
            ++i;
            if (i < tokens.size() && tokens[i].kind == Token::Open)
                skipBlock();
            continue;
        }
        // Later languages are still read through, so a malformed one refuses the sheet too.
        if (!cdTextLanguage(first, title, performer))
            return false;
        first = false;
    }
    if (i >= tokens.size())
        return fail("CD_TEXT block never closed");
    ++i;
    return true;
}

// LANGUAGE n { KEY "text" KEY { bytes } ... }, its TITLE and PERFORMER taken when `take`.
bool Parser::cdTextLanguage(bool take, QString &title, QString &performer)
{
    // The language number is not checked; there must just be a token in its place and an opening
    // brace after it.
    if (!at("LANGUAGE") || i + 2 >= tokens.size() || tokens[i + 2].kind != Token::Open)
        return fail("malformed CD_TEXT");
    i += 3;
    while (i < tokens.size() && tokens[i].kind != Token::Close) {
        const QByteArray key = tokens[i].text;
        const bool word = tokens[i].kind == Token::Word;
        ++i;
        // A value in braces is bytes, not text, and is skipped even for a TITLE.
        if (i < tokens.size() && tokens[i].kind == Token::Open) {
            skipBlock();
        } else if (word && atString()) {
            if (take && (key == "TITLE" || key == "PERFORMER"))
                (key == "TITLE" ? title : performer) = SheetFiles::decode(tokens[i].text);
            ++i;
        } else {
            return fail("malformed CD_TEXT item");
        }
    }
    // If the tokens ran out before the closing brace, this goes past the end, and cdText then
    // finds its own block unclosed.
    ++i;
    return true;
}

// Matches the whole keyword, case included, and gives null for an unknown one. Keywords that share
// a handler but differ in meaning, such as START and PREGAP, are told apart there, before the
// cursor moves on.
Parser::Statement Parser::statementOf(const QByteArray &keyword)
{
    static constexpr std::pair<const char *, Statement> statements[]{{"TRACK", &Parser::newTrack},
                                                                     {"CATALOG", &Parser::catalog},
                                                                     {"CD_DA", &Parser::flag},
                                                                     {"CD_ROM", &Parser::flag},
                                                                     {"CD_ROM_XA", &Parser::flag},
                                                                     {"CD_I", &Parser::flag},
                                                                     {"COPY", &Parser::flag},
                                                                     {"PRE_EMPHASIS", &Parser::flag},
                                                                     {"TWO_CHANNEL_AUDIO", &Parser::flag},
                                                                     {"FOUR_CHANNEL_AUDIO", &Parser::flag},
                                                                     {"NO", &Parser::noFlag},
                                                                     {"ISRC", &Parser::isrc},
                                                                     {"CD_TEXT", &Parser::cdText},
                                                                     {"SILENCE", &Parser::silence},
                                                                     {"ZERO", &Parser::silence},
                                                                     {"FILE", &Parser::file},
                                                                     {"AUDIOFILE", &Parser::file},
                                                                     {"DATAFILE", &Parser::file},
                                                                     {"START", &Parser::start},
                                                                     {"PREGAP", &Parser::start},
                                                                     {"INDEX", &Parser::index}};
    for (const auto &[word, statement] : statements) {
        if (keyword == word)
            return statement;
    }
    return nullptr;
}

bool Parser::statement()
{
    // A string or a brace where a keyword belongs counts as unknown too.
    const Statement statement = atWord() ? statementOf(tokens[i].text) : nullptr;
    if (!statement)
        return fail("an unknown statement");
    // Statements belong to the latest TRACK. The pointer is taken anew for each statement, because
    // adding a track can move the list's elements.
    return (this->*statement)(sheet.tracks.isEmpty() ? nullptr : &sheet.tracks.last());
}

// TRACK mode [RW | RW_RAW]
bool Parser::newTrack(TocSheet::Track *)
{
    ++i;
    const int bytes = atWord() ? sectorBytesOf(tokens[i].text) : 0;
    if (bytes == 0)
        return fail("a track of no known mode");
    // Tested before the append, so 99 tracks pass and the 100th refuses the sheet.
    if (sheet.tracks.size() >= TocRules::MaxTracks)
        return fail("more than 99 tracks");
    sheet.tracks.append({tokens[i].text == "AUDIO", bytes, {}, -1, {}, {}, {}});
    ++i;
    if (atWord() && subChannel(tokens[i].text)) {
        // The sub-channel bytes lengthen each sector in the file: MODE1_RAW RW has 2352 + 96 =
        // 2448.
        sheet.tracks.last().sectorBytes += 96;
        ++i;
    }
    return true;
}

// CATALOG "number", once, before the first track.
bool Parser::catalog(TocSheet::Track *track)
{
    // The number is not kept, so neither case is worth refusing the disc.
    if (catalogSeen || track)
        note("a repeated or misplaced CATALOG");
    catalogSeen = true;
    ++i;
    if (atString())
        ++i;
    return true;
}

// A disc type or a track's flag, which nothing here depends on.
bool Parser::flag(TocSheet::Track *)
{
    ++i;
    return true;
}

// NO COPY, NO PRE_EMPHASIS
bool Parser::noFlag(TocSheet::Track *)
{
    // Steps over the word after NO without looking at it; a NO at the very end takes the cursor
    // past the last token.
    i += 2;
    return true;
}

// ISRC "code" within a track.
bool Parser::isrc(TocSheet::Track *track)
{
    if (!track)
        note("ISRC outside a track");
    ++i;
    if (atString())
        ++i;
    return true;
}

// SILENCE or ZERO [mode] [subchannel] length
bool Parser::silence(TocSheet::Track *track)
{
    if (!track) {
        note("audio before any TRACK");
        return fail("audio before any TRACK");
    }
    ++i;
    // Mode and sub-channel words are optional and not recorded: in ZERO AUDIO RW 00:02:00 two
    // words are skipped before the length.
    while (atWord() && (sectorBytesOf(tokens[i].text) || subChannel(tokens[i].text)))
        ++i;
    const qint64 samples = length();
    if (samples < 0)
        return fail("malformed length");
    track->items.append({{}, 0, 0, samples, false});
    return true;
}

// FILE or AUDIOFILE "name" [SWAP] [#offset] start [length]; DATAFILE "name" [#offset] [length]
bool Parser::file(TocSheet::Track *track)
{
    if (!track)
        return fail("a file before any TRACK");
    // Asked while the cursor is still on the keyword.
    const bool dataFile = at("DATAFILE");
    ++i;
    if (!atString())
        return fail("file statement without a name");
    TocSheet::Item item;
    // Decoded as a file name of the system, unlike the CD_TEXT strings.
    item.file = QFile::decodeName(tokens[i++].text);
    if (item.file == QLatin1String("-"))
        return fail("audio from standard input");
    if (at("SWAP")) {
        item.swapped = true;
        ++i;
    }
    // #44 skips 44 bytes; a bare #, #x and #-1 are refused.
    if (atWord() && tokens[i].text.startsWith('#')) {
        bool numeric = false;
        item.byteOffset = tokens[i++].text.mid(1).toLongLong(&numeric);
        if (!numeric || item.byteOffset < 0)
            return fail("malformed byte offset");
    }
    // FILE "a.wav" 0 00:03:00 starts at 0. DATAFILE has no start, so its first number is the
    // length.
    if (!dataFile) {
        item.start = length();
        if (item.start < 0)
            return fail("file statement without a start");
    }
    // A word that does not begin with a digit is left as the next statement's keyword, and the
    // item keeps its length of -1.
    if (atWord() && !sectorBytesOf(tokens[i].text) && (tokens[i].text[0] >= '0' && tokens[i].text[0] <= '9')) {
        item.length = length();
        if (item.length < 0)
            return fail("malformed length");
    }
    track->items.append(item);
    return true;
}

// START [length]: where the track's audio begins after its pregap; PREGAP length: that much silence first.
bool Parser::start(TocSheet::Track *track)
{
    if (!track)
        return fail("START or PREGAP before any TRACK");
    const bool pregap = at("PREGAP");
    ++i;
    qint64 sum = 0;
    // After SILENCE 00:02:00 the sum is 88200, which a bare START then takes as its mark.
    for (const TocSheet::Item &item : track->items)
        sum += item.length;
    const qint64 given = length();
    // A mark of 0 counts as set, so a START at the head of a track still rules out another. PREGAP
    // sets the mark as well, so a track can have one or the other.
    if (track->start >= 0 || (pregap && (given < 0 || !track->items.isEmpty())))
        return fail("a second START, or PREGAP after the track's audio");
    // PREGAP 00:02:00 gives the same track as SILENCE 00:02:00 followed by START: 88200 silent
    // samples and the mark at 88200.
    if (pregap)
        track->items.append({{}, 0, 0, given, false});
    // START alone marks the audio so far; an item of unknown length makes the mark unknowable.
    track->start = given >= 0 ? given : sum;
    // Each unknown length went into the sum as -1, so the sum cannot be used; a START with its own
    // length does not need it.
    if (!pregap && given < 0 && std::any_of(track->items.cbegin(), track->items.cend(), [](const TocSheet::Item &item) {
            return item.length < 0;
        }))
        return fail("START after a file of unknown length");
    return true;
}

// INDEX length, from the track's start, each past the one before.
bool Parser::index(TocSheet::Track *track)
{
    if (!track)
        return fail("INDEX before any TRACK");
    ++i;
    const qint64 index = length();
    // A malformed length is -1 and fails here together with 0, which would be the start itself.
    // Equal marks fail too, such as 00:01:00 twice.
    if (index <= 0 || (!track->indexes.isEmpty() && index <= track->indexes.last()))
        return fail("index not ascending");
    track->indexes.append(index);
    return true;
}

// A handler that succeeds has moved the cursor by at least one token, so the loop ends.
std::optional<TocSheet> Parser::run()
{
    while (i < tokens.size()) {
        if (!statement())
            return std::nullopt;
    }
    // An empty text, or one with nothing but a CATALOG or CD_TEXT, gets here without an error.
    if (sheet.tracks.isEmpty())
        return fail("no track"), std::nullopt;
    return sheet;
}

} // namespace

std::optional<TocSheet> TocSheet::parse(const QByteArray &text, const QString &name)
{
    // A UTF-8 byte order mark would stick to the first word and make its keyword unknown.
    return Parser(text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text, name).run();
}
