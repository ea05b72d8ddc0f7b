#include "TocSheet.h"

#include "SheetFiles.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qint64 SamplesPerSector = 588;
constexpr int MaxTracks = 99;

struct Token {
    enum Kind { Word, String, Open, Close } kind;
    QByteArray text;
    int line;
};

// The text as words, strings (escapes undone) and braces; // comments dropped.
QList<Token> tokensOf(const QByteArray &text)
{
    QList<Token> tokens;
    int line = 1;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n')
            ++line;
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == ',' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '{' || c == '}') {
            tokens.append({c == '{' ? Token::Open : Token::Close, {}, line});
            ++i;
        } else if (c == '"') {
            QByteArray s;
            for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
                if (text[i] != '\\' || i + 1 >= text.size()) {
                    s.append(text[i]);
                    continue;
                }
                // \ooo is a byte in octal; any other escaped character stands for itself.
                int octal = 0, digits = 0;
                while (digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7')
                    octal = octal * 8 + (text[++i] - '0'), ++digits;
                s.append(digits > 0 ? char(octal) : text[++i]);
            }
            ++i;
            tokens.append({Token::String, s, line});
        } else {
            const qsizetype from = i;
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
    static const QList<std::pair<QByteArray, int>> modes{
        {"AUDIO", 2352},       {"MODE0", 2336},       {"MODE1", 2048},          {"MODE1_RAW", 2352},
        {"MODE2", 2336},       {"MODE2_FORM1", 2048}, {"MODE2_FORM2", 2324},    {"MODE2_FORM_MIX", 2336},
        {"MODE2_RAW", 2352}};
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
    bool at(const char *word) const { return i < tokens.size() && tokens[i].kind == Token::Word && tokens[i].text == word; }
    bool atString() const { return i < tokens.size() && tokens[i].kind == Token::String; }
    bool atWord() const { return i < tokens.size() && tokens[i].kind == Token::Word; }
    bool fail(const char *why);
    void note(const char *what);
    // A length, MM:SS:FF or samples; -1 when the next word is none.
    qint64 length();
    bool cdText(QString &title, QString &performer);
    void skipBlock();
    bool fileItem(TocSheet::Track &track, bool dataFile);
    bool statement(TocSheet::Track *track);

    const QList<Token> tokens;
    const QString name;
    qsizetype i = 0;
    bool failed = false;
    bool noted = false;
    bool catalog = false;
    TocSheet sheet;
};

bool Parser::fail(const char *why)
{
    if (!failed)
        qWarning("CD: %s is no TOC we can play: %s near line %d", qPrintable(name), why,
                 i < tokens.size() ? tokens[i].line : (tokens.isEmpty() ? 0 : tokens.last().line));
    failed = true;
    return false;
}

void Parser::note(const char *what)
{
    if (!noted)
        qWarning("CD: %s: %s near line %d ignored", qPrintable(name), what, tokens[i].line);
    noted = true;
}

qint64 Parser::length()
{
    static const QRegularExpression msf(QStringLiteral(R"(^(\d{1,3}):(\d{1,2}):(\d{1,2})$)"));
    static const QRegularExpression samples(QStringLiteral(R"(^\d{1,10}$)"));
    if (!atWord())
        return -1;
    const QString word = QString::fromLatin1(tokens[i].text);
    if (samples.match(word).hasMatch()) {
        ++i;
        return word.toLongLong();
    }
    const QRegularExpressionMatch m = msf.match(word);
    if (!m.hasMatch() || m.captured(2).toInt() >= 60 || m.captured(3).toInt() >= 75)
        return -1;
    ++i;
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toInt()) * 75 + m.captured(3).toInt()) * SamplesPerSector;
}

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

bool Parser::cdText(QString &title, QString &performer)
{
    ++i;
    if (i >= tokens.size() || tokens[i].kind != Token::Open)
        return fail("CD_TEXT without its block");
    ++i;
    bool first = true; // only the first language's text is taken
    while (i < tokens.size() && tokens[i].kind != Token::Close) {
        if (at("LANGUAGE_MAP")) {
            ++i;
            if (i < tokens.size() && tokens[i].kind == Token::Open)
                skipBlock();
            continue;
        }
        if (!at("LANGUAGE") || i + 2 >= tokens.size() || tokens[i + 2].kind != Token::Open)
            return fail("malformed CD_TEXT");
        i += 3;
        while (i < tokens.size() && tokens[i].kind != Token::Close) {
            const QByteArray key = tokens[i].text;
            const bool word = tokens[i].kind == Token::Word;
            ++i;
            if (i < tokens.size() && tokens[i].kind == Token::Open) {
                skipBlock();
            } else if (word && atString()) {
                if (first && (key == "TITLE" || key == "PERFORMER"))
                    (key == "TITLE" ? title : performer) = SheetFiles::decode(tokens[i].text);
                ++i;
            } else {
                return fail("malformed CD_TEXT item");
            }
        }
        ++i;
        first = false;
    }
    if (i >= tokens.size())
        return fail("CD_TEXT block never closed");
    ++i;
    return true;
}

bool Parser::fileItem(TocSheet::Track &track, bool dataFile)
{
    ++i;
    if (!atString())
        return fail("file statement without a name");
    TocSheet::Item item;
    item.file = QFile::decodeName(tokens[i++].text);
    if (item.file == QLatin1String("-"))
        return fail("audio from standard input");
    if (at("SWAP")) {
        item.swapped = true;
        ++i;
    }
    if (atWord() && tokens[i].text.startsWith('#')) {
        bool numeric = false;
        item.byteOffset = tokens[i++].text.mid(1).toLongLong(&numeric);
        if (!numeric || item.byteOffset < 0)
            return fail("malformed byte offset");
    }
    if (!dataFile) {
        item.start = length();
        if (item.start < 0)
            return fail("file statement without a start");
    }
    if (atWord() && !sectorBytesOf(tokens[i].text) && (tokens[i].text[0] >= '0' && tokens[i].text[0] <= '9')) {
        item.length = length();
        if (item.length < 0)
            return fail("malformed length");
    }
    track.items.append(item);
    return true;
}

// One statement within a track, or before the first when `track` is null.
bool Parser::statement(TocSheet::Track *track)
{
    const auto inTrack = [&](const char *what) {
        if (!track)
            note(what);
        return track != nullptr;
    };
    if (at("CATALOG")) {
        if (catalog || track)
            note("a repeated or misplaced CATALOG");
        catalog = true;
        ++i;
        if (atString())
            ++i;
        return true;
    }
    if (at("CD_DA") || at("CD_ROM") || at("CD_ROM_XA") || at("CD_I") || at("COPY") || at("PRE_EMPHASIS")
        || at("TWO_CHANNEL_AUDIO") || at("FOUR_CHANNEL_AUDIO")) {
        ++i;
        return true;
    }
    if (at("NO")) {
        i += 2;
        return true;
    }
    if (at("ISRC")) {
        inTrack("ISRC outside a track");
        ++i;
        if (atString())
            ++i;
        return true;
    }
    if (at("CD_TEXT"))
        return track ? cdText(track->title, track->performer) : cdText(sheet.title, sheet.performer);
    if (at("SILENCE") || at("ZERO")) {
        if (!inTrack("audio before any TRACK"))
            return fail("audio before any TRACK");
        ++i;
        while (atWord() && (sectorBytesOf(tokens[i].text) || subChannel(tokens[i].text)))
            ++i;
        const qint64 samples = length();
        if (samples < 0)
            return fail("malformed length");
        track->items.append({{}, 0, 0, samples, false});
        return true;
    }
    if (at("FILE") || at("AUDIOFILE") || at("DATAFILE")) {
        if (!track)
            return fail("a file before any TRACK");
        return fileItem(*track, at("DATAFILE"));
    }
    if (at("START") || at("PREGAP")) {
        if (!track)
            return fail("START or PREGAP before any TRACK");
        const bool pregap = at("PREGAP");
        ++i;
        qint64 sum = 0;
        for (const TocSheet::Item &item : track->items)
            sum += item.length;
        const qint64 given = length();
        if (track->start >= 0 || (pregap && (given < 0 || !track->items.isEmpty())))
            return fail("a second START, or PREGAP after the track's audio");
        if (pregap)
            track->items.append({{}, 0, 0, given, false});
        // START alone marks the audio so far; an item of unknown length makes the mark unknowable.
        track->start = given >= 0 ? given : sum;
        if (!pregap && given < 0 && std::any_of(track->items.cbegin(), track->items.cend(),
                                                [](const TocSheet::Item &item) { return item.length < 0; }))
            return fail("START after a file of unknown length");
        return true;
    }
    if (at("INDEX")) {
        if (!track)
            return fail("INDEX before any TRACK");
        ++i;
        const qint64 index = length();
        if (index <= 0 || (!track->indexes.isEmpty() && index <= track->indexes.last()))
            return fail("index not ascending");
        track->indexes.append(index);
        return true;
    }
    return fail("an unknown statement");
}

std::optional<TocSheet> Parser::run()
{
    while (i < tokens.size() && !failed) {
        if (at("TRACK")) {
            ++i;
            const int bytes = atWord() ? sectorBytesOf(tokens[i].text) : 0;
            if (bytes == 0)
                return fail("a track of no known mode"), std::nullopt;
            if (sheet.tracks.size() >= MaxTracks)
                return fail("more than 99 tracks"), std::nullopt;
            sheet.tracks.append({tokens[i].text == "AUDIO", bytes, {}, -1, {}, {}, {}});
            ++i;
            if (atWord() && subChannel(tokens[i].text)) {
                sheet.tracks.last().sectorBytes += 96;
                ++i;
            }
            continue;
        }
        if (!statement(sheet.tracks.isEmpty() ? nullptr : &sheet.tracks.last()))
            return std::nullopt;
    }
    if (failed)
        return std::nullopt;
    if (sheet.tracks.isEmpty())
        return fail("no track"), std::nullopt;
    return sheet;
}

} // namespace

std::optional<TocSheet> TocSheet::parse(const QByteArray &text, const QString &name)
{
    return Parser(text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text, name).run();
}
