// Writes the fuzz targets' seeds made from the tests' own generated media into
// tests/fuzz/corpus (the folder given): short WAVE files of each shape, a FLAC
// file, a MIDI file plain and in RIFF, and drives' CD-Text answers. The sheets
// and lines beside them are written by hand.
#include "TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The kinds of CD-Text pack that hold texts.
constexpr char Title = char(0x80), Performer = char(0x81), Songwriter = char(0x82), Composer = char(0x83),
               Arranger = char(0x84), Message = char(0x85), Isrc = char(0x8e);

// One language's CD-Text: per pack type, the disc's text and then each track's.
struct CdTextBlock {
    char language; // its EBU code
    std::vector<std::pair<char, QByteArrayList>> texts;
};

struct CdTextPack {
    char type;
    char track;
    char position;   // of the pack's first character in its text, at most 15
    QByteArray text; // 12 bytes
};

// CRC-16 (polynomial 0x1021) of a pack's first 16 bytes, inverted as a disc holds it.
quint16 PackCrc(const QByteArray &pack)
{
    quint16 crc = 0;
    for (int i = 0; i < 16; ++i) {
        crc ^= quint16(quint8(pack[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = quint16(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return quint16(~crc);
}

// Each type's texts, ended by NULs, run on through 12-byte packs.
std::vector<CdTextPack> TextPacks(const CdTextBlock &block)
{
    std::vector<CdTextPack> packs;
    for (const auto &[type, texts] : block.texts) {
        QByteArray all;
        std::vector<qsizetype> starts;
        for (const QByteArray &text : texts) {
            starts.push_back(all.size());
            all += text + '\0';
        }
        all += QByteArray((12 - all.size() % 12) % 12, '\0');
        for (qsizetype at = 0; at < all.size(); at += 12) {
            const auto track = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
            packs.push_back({type, char(track), char(std::min<qsizetype>(at - starts[track], 15)), all.mid(at, 12)});
        }
    }
    return packs;
}

// A drive's answer to READ TOC format 5: the length of what follows the length,
// two reserved bytes, then each block's text packs and its three size packs,
// numbered from 0 in each block.
QByteArray CdTextAnswer(const std::vector<CdTextBlock> &blocks, int lastTrack)
{
    std::vector<std::vector<CdTextPack>> packs;
    QByteArray lastSequences(8, '\0');
    QByteArray languages(8, '\0');
    for (size_t b = 0; b < blocks.size(); ++b) {
        packs.push_back(TextPacks(blocks[b]));
        lastSequences[b] = char(packs.back().size() + 3 - 1);
        languages[b] = blocks[b].language;
    }
    QByteArray body;
    for (size_t b = 0; b < blocks.size(); ++b) {
        int sequence = 0;
        // ISO-8859-1, the first and last track, no copyright, the count of each pack type.
        QByteArray size = QByteArray(1, '\0') + char(1) + char(lastTrack) + '\0' + QByteArray(16, '\0');
        for (const CdTextPack &pack : packs[b])
            ++size[4 + (pack.type & 0x0f)];
        size[4 + 15] = 3;
        size += lastSequences + languages;
        for (char i = 0; i < 3; ++i)
            packs[b].push_back({char(0x8f), i, 0, size.mid(12 * i, 12)});
        for (const CdTextPack &pack : packs[b]) {
            QByteArray bytes =
                QByteArray(1, pack.type) + pack.track + char(sequence++) + char(b << 4 | pack.position) + pack.text;
            const quint16 crc = PackCrc(bytes);
            body += bytes + char(crc >> 8) + char(crc & 0xff);
        }
    }
    const int length = int(body.size()) + 2;
    return QByteArray(1, char(length >> 8)) + char(length & 0xff) + QByteArray(2, '\0') + body;
}

bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool WriteCdTextSeeds(const QDir &folder)
{
    const CdTextBlock english{0x09,
                              {{Title, {"Album", "First", "A title longer than one pack", "Third"}},
                               // A tab stands for the text of the track before.
                               {Performer, {"Band", "Singer", "\t", "\t"}}}};
    const CdTextBlock german{0x08, {{Title, {"Album", "Erster", "Zweiter", "Dritter"}}}};
    const CdTextBlock everyText{0x09,
                                {{Title, {"Album", "One", "Two"}},
                                 {Performer, {"Band", "", "Guest"}},
                                 {Songwriter, {"Writer", "Writer", "Writer"}},
                                 {Composer, {"", "Composer", ""}},
                                 {Arranger, {"Arranger", "", ""}},
                                 {Message, {"A message to the listener", "", ""}},
                                 {Isrc, {"", "USABC0000001", "USABC0000002"}}}};
    QByteArrayList titles{"Ninety-nine"};
    for (int track = 1; track <= 99; ++track)
        titles += "Track " + QByteArray::number(track);
    const CdTextBlock ninetyNine{0x09, {{Title, titles}}};
    return WriteFile(folder.filePath(QStringLiteral("one_language.bin")), CdTextAnswer({english}, 3))
           && WriteFile(folder.filePath(QStringLiteral("two_languages.bin")), CdTextAnswer({english, german}, 3))
           && WriteFile(folder.filePath(QStringLiteral("every_text.bin")), CdTextAnswer({everyText}, 2))
           && WriteFile(folder.filePath(QStringLiteral("ninety_nine_tracks.bin")), CdTextAnswer({ninetyNine}, 99));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: write_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const QByteArray pcm = TestMedia::TrackSamples(1, 1).left(64 * 4);
    bool ok = corpus.mkpath(QStringLiteral("wave_file")) && corpus.mkpath(QStringLiteral("flac_file"))
              && corpus.mkpath(QStringLiteral("media_argument")) && corpus.mkpath(QStringLiteral("cd_text"));
    const struct {
        const char *name;
        TestMedia::WaveVariant variant;
    } waves[] = {{"pcm16.wav", TestMedia::WaveVariant::Pcm16},
                 {"rf64.wav", TestMedia::WaveVariant::Rf64},
                 {"extensible.wav", TestMedia::WaveVariant::Extensible},
                 {"float.wav", TestMedia::WaveVariant::Float}};
    for (const auto &wave : waves)
        ok = ok
             && TestMedia::WriteWave(corpus.filePath(QStringLiteral("wave_file/") + QLatin1String(wave.name)), pcm,
                                     wave.variant);
    ok = ok
         && TestMedia::WriteFlac(corpus.filePath(QStringLiteral("flac_file/tone.flac")), TestMedia::TrackSamples(1, 2))
         && TestMedia::WriteWave(corpus.filePath(QStringLiteral("media_argument/tone.wav")), pcm.left(16))
         && TestMedia::WriteWave(corpus.filePath(QStringLiteral("media_argument/rf64.wav")), pcm.left(16),
                                 TestMedia::WaveVariant::Rf64)
         && TestMedia::WriteMidi(corpus.filePath(QStringLiteral("media_argument/tune.mid")), 1)
         && TestMedia::WriteMidi(corpus.filePath(QStringLiteral("media_argument/tune.rmi")), 1, true)
         && WriteCdTextSeeds(QDir(corpus.filePath(QStringLiteral("cd_text"))));
    if (!ok)
        QTextStream(stderr) << "write_fuzz_seeds: cannot write the seeds\n";
    return ok ? 0 : 1;
}
