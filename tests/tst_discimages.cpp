// Disc images as a hostile tester makes them: each opens to the right tracks or to none, without a crash or a hang.
#include "TestMedia.h"
#include "platform/disc/DiscFactory.h"
#include "platform/disc/ImageProbe.h"
#include "platform/disc/TocRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <tuple>

namespace {

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A big-endian 32-bit value, as NRG chunks hold them.
QByteArray be32(quint32 v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

} // namespace

class DiscImagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void imageOpensToItsTracksOrNone_data();
    void imageOpensToItsTracksOrNone();
    void cueTextReachesTheTable();
    void tocLaysItsItemsOut();
    void splitDiscPlaysAsOne_data();
    void splitDiscPlaysAsOne();
    void hangingReaderIsKilled();

private:
    QTemporaryDir folder;
    QList<int> frames; // the tracks' lengths of the standard disc
};

void DiscImagesTest::initTestCase()
{
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    const QList<TestMedia::DiscTrack> tracks = TestMedia::AudioTracks({1, 1, 1});
    for (const TestMedia::DiscTrack &t : tracks)
        frames.append(t.frames);

    // album.cue names other.bin, as most rips are named.
    QVERIFY(!TestMedia::WriteDiscImage(folder.path(), QStringLiteral("other"), tracks).isEmpty());
    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("other.cue")), dir.filePath(QStringLiteral("album.cue"))));
    QVERIFY(!TestMedia::WriteDiscImagePerTrack(folder.path(), QStringLiteral("split"), tracks).isEmpty());
    // Track 2's pregap at the end of track 1's file, its audio in a file of its own.
    QVERIFY(writeText(dir.filePath(QStringLiteral("gaps.cue")),
                      "FILE \"split 01.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 00 00:01:00\n"
                      "FILE \"split 02.bin\" BINARY\n    INDEX 01 00:00:00\n"));
    QVERIFY(!TestMedia::WriteTocImage(dir.filePath(QStringLiteral("tocdisc")), QStringLiteral("album"), frames).isEmpty());
    // The whole disc in one WAVE file, its tracks cut out by start and length, one in samples.
    QByteArray pcm;
    for (int n = 1; n <= 3; ++n)
        pcm += TestMedia::TrackSamples(n, frames[n - 1]);
    QVERIFY(TestMedia::WriteWave(dir.filePath(QStringLiteral("disc.wav")), pcm));
    QVERIFY(writeText(dir.filePath(QStringLiteral("wave.toc")),
                      QStringLiteral("CD_DA\nTRACK AUDIO\nFILE \"DISC.WAV\" 0 %1\nTRACK AUDIO\nFILE \"disc.wav\" %1 %2\n"
                                     "TRACK AUDIO\nFILE \"disc.wav\" %3\n")
                          .arg(frames[0] * TestMedia::SamplesPerFrame)
                          .arg(QString::asprintf("0:%d:%d", frames[1] / 75, frames[1] % 75))
                          .arg(QString::asprintf("0:%d:%d", (frames[0] + frames[1]) / 75, (frames[0] + frames[1]) % 75))
                          .toUtf8()));
    // A TOC naming a file that is not there: the BIN of the TOC's own name stands in.
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("other.bin")), dir.filePath(QStringLiteral("stand-in.bin"))));
    QVERIFY(writeText(dir.filePath(QStringLiteral("stand-in.toc")),
                      "TRACK AUDIO\nFILE \"gone.raw\" 0 0:1:10\nTRACK AUDIO\nFILE \"gone.raw\" 0:1:10 0:1:10\n"));
    const QByteArray audioTrack = "TRACK AUDIO\nFILE \"other.bin\" 0\n";
    const QList<std::pair<const char *, QByteArray>> badTocs{
        {"msf.toc", "TRACK AUDIO\nFILE \"other.bin\" 0:60:0\n"},
        {"mode.toc", "TRACK MODE1_FORM45\nSILENCE 1:0:0\n"},
        {"stdin.toc", "TRACK AUDIO\nFILE \"-\" 0\n"},
        {"pastend.toc", "TRACK AUDIO\nFILE \"other.bin\" 1:0:0\n"},
        {"indexes.toc", audioTrack + "INDEX 0:0:20\nINDEX 0:0:10\n"},
        {"twostarts.toc", audioTrack + "START 0:0:10\nSTART 0:0:20\n"},
        {"startpast.toc", audioTrack + "START 9:0:0\n"},
        {"indexpast.toc", audioTrack + "INDEX 9:0:0\n"},
        {"notrack.toc", "CD_DA\nCATALOG \"0000000000000\"\n"},
        {"nofiles.toc", "TRACK AUDIO\nFILE \"gone.raw\" 0 1:0:0\nTRACK AUDIO\nFILE \"gone.wav\" 0\n"},
        {"unclosed.toc", "CD_TEXT { LANGUAGE 0 { TITLE \"x\" }\n" + audioTrack},
    };
    for (const auto &[name, text] : badTocs)
        QVERIFY(writeText(dir.filePath(name), text));
    // Rips made elsewhere: a Windows path in another case; a BOM, CRLF and stray lines a player shrugs off.
    QVERIFY(writeText(dir.filePath(QStringLiteral("windows.cue")),
                      "FILE \"C:\\Rips\\OTHER.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 01 00:01:10\n  TRACK 03 AUDIO\n    INDEX 01 00:02:20\n"));
    QVERIFY(writeText(dir.filePath(QStringLiteral("sloppy.cue")),
                      "\xEF\xBB\xBFREM made by hand\r\nCATALOG 0000000000000\r\nCATALOG 0000000000001\r\n"
                      "FLAGS DCP\r\nFILE \"gone.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    ISRC XX0000000000\r\n"
                      "    ISRC XX0000000001\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:01:10\r\n"
                      "  TRACK 03 AUDIO\r\n    INDEX 01 00:02:20\r\n"));
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("other.bin")), dir.filePath(QStringLiteral("sloppy.bin"))));

    // CUE sheets over decoded audio: one WAVE or FLAC file per track, or a WAVE file of another shape.
    const QList<int> split{frames[0], frames[1], frames[2]};
    QVERIFY(!TestMedia::WriteSplitDisc(folder.path(), QStringLiteral("waves"), split, 20, TestMedia::GapStyle::Prepended).isEmpty());
    QVERIFY(!TestMedia::WriteSplitDisc(folder.path(), QStringLiteral("flacs"), split, 20, TestMedia::GapStyle::Appended, true, 100).isEmpty());
    const QByteArray waveTrack = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const QList<std::pair<const char *, TestMedia::WaveVariant>> headers{
        {"extensible", TestMedia::WaveVariant::Extensible}, {"rf64", TestMedia::WaveVariant::Rf64}};
    for (const auto &[name, header] : headers) {
        QVERIFY(TestMedia::WriteWave(dir.filePath(QString::fromLatin1(name) + ".wav"), TestMedia::TrackSamples(1, frames[0]), header));
        QVERIFY(writeText(dir.filePath(QString::fromLatin1(name) + ".cue"), "FILE \"" + QByteArray(name) + ".wav\" WAVE\n" + waveTrack));
    }
    QVERIFY(TestMedia::WriteWave(dir.filePath(QStringLiteral("48k.wav")), TestMedia::TrackSamples(1, 75), TestMedia::WaveVariant::Pcm16, 48000));
    QVERIFY(writeText(dir.filePath(QStringLiteral("48k.cue")), "FILE \"48k.wav\" WAVE\n" + waveTrack));
    QVERIFY(TestMedia::WriteFlac(dir.filePath(QStringLiteral("48k.flac")), TestMedia::TrackSamples(1, 75), 48000));
    QVERIFY(writeText(dir.filePath(QStringLiteral("48kflac.cue")), "FILE \"48k.flac\" FLAC\n" + waveTrack));
    QVERIFY(writeText(dir.filePath(QStringLiteral("fake.flac")), "fLaC and nothing a decoder wants"));
    QVERIFY(writeText(dir.filePath(QStringLiteral("fakeflac.cue")), "FILE \"fake.flac\" WAVE\n" + waveTrack));
    QVERIFY(writeText(dir.filePath(QStringLiteral("binaswave.cue")), "FILE \"other.bin\" WAVE\n" + waveTrack));

    // Cut inside track 2, a part sector left over.
    QVERIFY(!TestMedia::WriteDiscImage(folder.path(), QStringLiteral("cut"), tracks).isEmpty());
    QVERIFY(QFile::resize(dir.filePath(QStringLiteral("cut.bin")),
                          qint64(frames[0] + 40) * TestMedia::BytesPerFrame + 100));

    QVERIFY(dir.mkdir(QStringLiteral("folder.cue")));
    QVERIFY(::mkfifo(qPrintable(dir.filePath(QStringLiteral("fifo.cue"))), 0600) == 0);
    QVERIFY(::mkfifo(qPrintable(dir.filePath(QStringLiteral("pipe.bin"))), 0600) == 0);
    QVERIFY(writeText(dir.filePath(QStringLiteral("lonely.bin")), QByteArray(10 * TestMedia::BytesPerFrame, '\1')));
    const QByteArray track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    QVERIFY(writeText(dir.filePath(QStringLiteral("fifobin.cue")), "FILE \"pipe.bin\" BINARY\n" + track));
    QVERIFY(writeText(dir.filePath(QStringLiteral("dirbin.cue")), "FILE \"folder.cue\" BINARY\n" + track));
    QVERIFY(writeText(dir.filePath(QStringLiteral("zero.cue")), "FILE \"/dev/zero\" BINARY\n" + track));
    QVERIFY(writeText(dir.filePath(QStringLiteral("fifo.toc")), "CD_DA\nTRACK AUDIO\nFILE \"pipe.bin\" 0\n"));
    QVERIFY(TestMedia::WriteEmpty(dir.filePath(QStringLiteral("empty.toc"))));
    QVERIFY(TestMedia::WriteGarbage(dir.filePath(QStringLiteral("garbage.nrg"))));

    const QByteArray file = "FILE \"other.bin\" BINARY\n";
    QVERIFY(writeText(dir.filePath(QStringLiteral("number.cue")), file + "  TRACK 250 AUDIO\n    INDEX 01 00:00:00\n"));
    QVERIFY(writeText(dir.filePath(QStringLiteral("seconds.cue")), file + "  TRACK 01 AUDIO\n    INDEX 01 00:99:00\n"));
    QVERIFY(writeText(dir.filePath(QStringLiteral("pregap.cue")),
                      file + "  TRACK 01 AUDIO\n    PREGAP 150:00:00\n    INDEX 01 00:00:00\n"));
    QVERIFY(writeText(dir.filePath(QStringLiteral("backwards.cue")),
                      file + track + "  TRACK 02 AUDIO\n    INDEX 00 00:02:00\n    INDEX 01 00:01:00\n"));
    // Track 2 starts far beyond the BIN's end: the disc ends with track 1.
    QVERIFY(writeText(dir.filePath(QStringLiteral("beyond.cue")), file + track + "  TRACK 02 AUDIO\n    INDEX 01 90:00:00\n"));
    QVERIFY(writeText(dir.filePath(QStringLiteral("notracks.cue")), file));

    // NRG images whose chunks are damaged in several ways, after two seconds of sectors.
    const QByteArray sectors(150 * TestMedia::BytesPerFrame, '\0');
    const QByteArray cuex = be32(0x01000000) + be32(quint32(-150)) + be32(0x01010000) + be32(0) + be32(0x01AA0100)
                            + be32(150);
    const QList<std::pair<QString, QList<TestMedia::NrgChunk>>> nrgs{
        {"hugechunk.nrg", {{"CUEX", cuex, 0x7FFFFFF0}}},
        {"oddcuex.nrg", {{"CUEX", cuex.left(13)}, {"END!", {}}}},
        {"emptydao.nrg", {{"CUEX", cuex}, {"DAOX", {}}, {"END!", {}}}},
        {"shortdao.nrg", {{"CUEX", cuex}, {"DAOX", be32(20) + QByteArray(10, '\xFF')}, {"END!", {}}}},
        {"garbagedao.nrg", {{"CUEX", cuex}, {"DAOX", QByteArray(200, '\xFF')}, {"END!", {}}}},
        {"badetn.nrg", {{"ETN2", QByteArray(32, '\xFF')}, {"SINF", be32(99)}, {"END!", {}}}},
        {"unknownchunk.nrg", {{"ZZZZ", QByteArray(8, '\1')}}},
        {"noend.nrg", {{"CUEX", cuex}}},
    };
    for (const auto &[name, chunks] : nrgs)
        QVERIFY(TestMedia::WriteNrgImage(dir.filePath(name), sectors, chunks));
    QVERIFY(TestMedia::WriteNrgImage(dir.filePath(QStringLiteral("pastend.nrg")), sectors, {}, qint64(1) << 40));
    QVERIFY(TestMedia::WriteNrgImage(dir.filePath(QStringLiteral("intosectors.nrg")), sectors,
                                     {{"CUEX", cuex}, {"END!", {}}}, 100));
}

void DiscImagesTest::cleanup()
{
    qunsetenv("VANTREL_CD_DEVICE");
}

void DiscImagesTest::imageOpensToItsTracksOrNone_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QList<int>>("lengths"); // of the tracks it must show; none: it must fail
    QTest::addColumn<bool>("damaged");       // damaged beyond saying what it holds: anything sane or none

    const QList<int> none;
    QTest::newRow("CUE naming a BIN of another name") << "album.cue" << frames << false;
    QTest::newRow("one BIN per track") << "split.cue" << frames.mid(0, 3) << false;
    QTest::newRow("pregap at the end of the file before") << "gaps.cue" << frames.mid(0, 2) << false;
    QTest::newRow("TOC naming its data file relative to itself") << "tocdisc/album.toc" << frames << false;
    QTest::newRow("TOC cutting tracks out of a WAVE file") << "wave.toc" << frames << false;
    QTest::newRow("TOC naming a missing file") << "stand-in.toc" << frames.mid(0, 2) << false;
    QTest::newRow("CUE naming a Windows path in another case") << "windows.cue" << frames << false;
    QTest::newRow("CUE with a BOM, CRLF, stray lines, a missing BIN") << "sloppy.cue" << frames << false;
    // Each track runs to the next one's index 1, its pregap included.
    QTest::newRow("CUE over WAVE files, gaps in the next file")
        << "waves.cue" << QList<int>{frames[0] + 20, frames[1] + 20, frames[2]} << false;
    QTest::newRow("CUE over FLAC files, gaps appended, a part sector at the end")
        << "flacs.cue" << QList<int>{frames[0] + 20, frames[1] + 20, frames[2] + 1} << false;
    QTest::newRow("CUE over WAVE_FORMAT_EXTENSIBLE") << "extensible.cue" << frames.mid(0, 1) << false;
    QTest::newRow("CUE over RF64") << "rf64.cue" << frames.mid(0, 1) << false;
    QTest::newRow("CUE over a 48 kHz WAVE") << "48k.cue" << none << false;
    QTest::newRow("CUE over a 48 kHz FLAC") << "48kflac.cue" << none << false;
    QTest::newRow("CUE over a broken FLAC") << "fakeflac.cue" << none << false;
    QTest::newRow("CUE calling a BIN a WAVE") << "binaswave.cue" << none << false;
    // Sheets with places past their data, read as libcdio reads them rather than refused.
    const int whole = frames[0] + frames[1] + frames[2];
    QTest::newRow("TOC starting in a file past its end: read from its start") << "pastend.toc" << QList<int>{whole} << false;
    QTest::newRow("TOC whose START is past the track's data: silence before it") << "startpast.toc" << QList<int>{whole} << false;
    QTest::newRow("TOC with an index past the track's end") << "indexpast.toc" << QList<int>{whole} << false;
    for (const char *toc : {"msf.toc", "mode.toc", "stdin.toc", "indexes.toc", "twostarts.toc", "notrack.toc",
                            "nofiles.toc", "unclosed.toc"})
        QTest::newRow(toc) << toc << none << false;
    QTest::newRow("BIN cut inside track 2") << "cut.cue" << QList<int>{frames[0], 40} << false;
    QTest::newRow("track starting past the BIN's end") << "beyond.cue"
                                                        << QList<int>{frames[0] + frames[1] + frames[2]} << false;
    QTest::newRow("folder") << "folder.cue" << none << false;
    QTest::newRow("FIFO") << "fifo.cue" << none << false;
    QTest::newRow("CUE naming a FIFO") << "fifobin.cue" << none << false;
    QTest::newRow("CUE naming a folder") << "dirbin.cue" << none << false;
    QTest::newRow("CUE naming a device") << "zero.cue" << none << false;
    QTest::newRow("TOC naming a FIFO") << "fifo.toc" << none << false;
    QTest::newRow("BIN without CUE") << "lonely.bin" << none << false;
    QTest::newRow("empty TOC") << "empty.toc" << none << false;
    QTest::newRow("garbage NRG") << "garbage.nrg" << none << false;
    QTest::newRow("CUE: track 250") << "number.cue" << none << false;
    QTest::newRow("CUE: 99 seconds") << "seconds.cue" << none << false;
    QTest::newRow("CUE: 150-minute pregap") << "pregap.cue" << none << false;
    QTest::newRow("CUE: index going back") << "backwards.cue" << none << false;
    QTest::newRow("CUE: no tracks") << "notracks.cue" << none << false;
    for (const char *nrg : {"hugechunk.nrg", "oddcuex.nrg", "emptydao.nrg", "shortdao.nrg", "garbagedao.nrg",
                            "badetn.nrg", "unknownchunk.nrg", "noend.nrg", "pastend.nrg", "intosectors.nrg"})
        QTest::newRow(nrg) << nrg << none << true;
}

void DiscImagesTest::imageOpensToItsTracksOrNone()
{
    QFETCH(QString, image);
    QFETCH(QList<int>, lengths);
    QFETCH(bool, damaged);
    qputenv("VANTREL_CD_DEVICE", QFile::encodeName(folder.filePath(image)));
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE"));
    if (damaged) {
        QVERIFY(!medium || TocRules::sane(medium->toc()));
        return;
    }
    QCOMPARE(bool(medium), !lengths.isEmpty());
    if (!medium)
        return;
    QList<int> shown;
    for (const DiscMedium::Track &t : medium->toc().tracks)
        shown.append(t.endSector - t.firstSector);
    QCOMPARE(shown, lengths);
    // Each track's first sector is its own audio's, the last one readable, nothing beyond.
    QByteArray sector(DiscMedium::SectorBytes, '\0');
    for (const DiscMedium::Track &t : medium->toc().tracks) {
        QCOMPARE(t.number, int(&t - medium->toc().tracks.data()) + 1);
        QVERIFY(medium->readAudio(t.firstSector, 1, sector.data()));
        QVERIFY2(sector == TestMedia::TrackSamples(t.number, 1), qPrintable(QStringLiteral("track %1").arg(t.number)));
        QVERIFY(medium->readAudio(t.endSector - 1, 1, sector.data()));
    }
    QVERIFY(!medium->readAudio(medium->toc().tracks.last().endSector, 1, sector.data()));
}

void DiscImagesTest::cueTextReachesTheTable()
{
    const QString cue = folder.filePath(QStringLiteral("titled.cue"));
    // Latin-1, as older rips are written; quoted and unquoted names.
    QVERIFY(writeText(cue, "PERFORMER \"Caf\xe9 Trio\"\nTITLE Night Songs\nFILE \"other.bin\" BINARY\n"
                           "  TRACK 01 AUDIO\n    TITLE \"First\"\n    PERFORMER Solo\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    INDEX 01 00:01:10\n"));
    qputenv("VANTREL_CD_DEVICE", QFile::encodeName(cue));
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE"));
    QVERIFY(medium);
    const DiscMedium::Toc &toc = medium->toc();
    QCOMPARE(toc.performer, QStringLiteral("Café Trio"));
    QCOMPARE(toc.title, QStringLiteral("Night Songs"));
    QCOMPARE(toc.tracks.size(), 2);
    QCOMPARE(toc.tracks[0].title, QStringLiteral("First"));
    QCOMPARE(toc.tracks[0].performer, QStringLiteral("Solo"));
    QCOMPARE(toc.tracks[1].title, QString());
    QCOMPARE(toc.tracks[1].firstSector, 85);
}

void DiscImagesTest::tocLaysItsItemsOut()
{
    const QDir dir(folder.filePath(QStringLiteral("mixed")));
    QVERIFY(dir.mkpath(QStringLiteral("sub")));
    QByteArray swapped = TestMedia::TrackSamples(4, 50);
    for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    QVERIFY(writeText(dir.filePath(QStringLiteral("a.raw")), TestMedia::TrackSamples(1, 100)));
    QVERIFY(writeText(dir.filePath(QStringLiteral("sub/b.raw")), "twelve bytes" + TestMedia::TrackSamples(3, 60)));
    QVERIFY(writeText(dir.filePath(QStringLiteral("c.raw")), swapped));
    const QString toc = dir.filePath(QStringLiteral("mixed.toc"));
    QVERIFY(writeText(toc, R"(CD_ROM
CATALOG "0000000000000"
CD_TEXT {
  LANGUAGE_MAP { 0 : EN }
  LANGUAGE 0 { TITLE "Caf\351 \"Live\"" PERFORMER "Band" GENRE { 0, 0, 0 } }
  LANGUAGE 1 { TITLE "Other" }
}
// A pregap of silence, then the track's file, named in another case.
TRACK AUDIO
NO COPY
PRE_EMPHASIS
TWO_CHANNEL_AUDIO
ISRC "DEMUA9800001"
CD_TEXT { LANGUAGE 0 { TITLE "One" PERFORMER "Solo" } }
PREGAP 0:1:0
AUDIOFILE "A.RAW" 0 0:1:25
TRACK MODE1 RW
ZERO MODE1 RW 00:00:40
TRACK AUDIO
COPY
FOUR_CHANNEL_AUDIO
SILENCE 00:00:20
ZERO 1176 // two sectors in samples
START
FILE "sub/b.raw" #12 0
INDEX 00:00:30
TRACK AUDIO
FILE "c.raw" SWAP 0 29400
)"));
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(toc);
    QVERIFY(medium);
    const DiscMedium::Toc &table = medium->toc();
    QCOMPARE(table.title, QStringLiteral("Café \"Live\""));
    QCOMPARE(table.performer, QStringLiteral("Band"));
    QCOMPARE(table.tracks.size(), 4);
    QCOMPARE(table.tracks[0].title, QStringLiteral("One"));
    QCOMPARE(table.tracks[0].performer, QStringLiteral("Solo"));
    const QList<std::tuple<int, int, bool>> expected{{75, 175, true}, {175, 237, false}, {237, 297, true}, {297, 347, true}};
    for (int t = 0; t < 4; ++t) {
        const DiscMedium::Track &track = table.tracks[t];
        QCOMPARE(std::make_tuple(track.number, track.firstSector, track.endSector, track.audio),
                 std::tuple_cat(std::make_tuple(t + 1), expected[t]));
    }
    const auto read = [&medium](int sector, int count) {
        QByteArray data(count * DiscMedium::SectorBytes, '\x55');
        return medium->readAudio(sector, count, data.data()) ? data : QByteArray();
    };
    QCOMPARE(read(0, 75), QByteArray(75 * DiscMedium::SectorBytes, '\0'));
    QCOMPARE(read(75, 100), TestMedia::TrackSamples(1, 100));
    QCOMPARE(read(215, 22), QByteArray(22 * DiscMedium::SectorBytes, '\0'));
    QCOMPARE(read(237, 60), TestMedia::TrackSamples(3, 60));
    QCOMPARE(read(297, 50), TestMedia::TrackSamples(4, 50));
    // Data never plays, nor does anything past the disc's end.
    QCOMPARE(read(180, 1), QByteArray());
    QCOMPARE(read(170, 10), QByteArray());
    QCOMPARE(read(346, 2), QByteArray());
}

void DiscImagesTest::splitDiscPlaysAsOne_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("flac");
    QTest::addColumn<int>("tail");
    using S = TestMedia::GapStyle;
    QTest::newRow("WAVE, gaps appended") << int(S::Appended) << false << 0;
    QTest::newRow("WAVE, gaps prepended") << int(S::Prepended) << false << 0;
    QTest::newRow("WAVE, gaps left out") << int(S::Left) << false << 0;
    QTest::newRow("WAVE, one file, a part sector at the end") << int(S::OneFile) << false << 300;
    QTest::newRow("FLAC, gaps appended, a part sector at the end") << int(S::Appended) << true << 300;
    QTest::newRow("FLAC, one file") << int(S::OneFile) << true << 0;
}

void DiscImagesTest::splitDiscPlaysAsOne()
{
    QFETCH(int, style);
    QFETCH(bool, flac);
    QFETCH(int, tail);
    const QList<int> lengths{80, 61, 70};
    constexpr int Gap = 15;
    const QString base = QStringLiteral("split%1%2").arg(style).arg(flac);
    const QString cue = TestMedia::WriteSplitDisc(folder.path(), base, lengths, Gap, TestMedia::GapStyle(style), flac, tail);
    QVERIFY(!cue.isEmpty());
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(cue);
    QVERIFY(medium);
    const QList<DiscMedium::Track> &tracks = medium->toc().tracks;
    QCOMPARE(tracks.size(), 3);
    QCOMPARE(tracks[1].title, QStringLiteral("Track 2"));
    const QList<int> starts{tracks[0].firstSector, tracks[1].firstSector, tracks[2].firstSector, tracks[2].endSector};
    QCOMPARE(starts, (QList<int>{0, 95, 171, 241 + (tail > 0 ? 1 : 0)}));

    QByteArray disc = TestMedia::SplitDiscSamples(lengths, Gap, TestMedia::GapStyle(style), tail);
    disc.append(QByteArray((DiscMedium::SectorBytes - disc.size() % DiscMedium::SectorBytes) % DiscMedium::SectorBytes, '\0'));
    // In reads that straddle the files' ends, then here and there, backwards, as seeks go.
    QByteArray played;
    for (int sector = 0; sector < starts.last(); sector += 7) {
        QByteArray data(std::min(7, starts.last() - sector) * DiscMedium::SectorBytes, '\0');
        QVERIFY(medium->readAudio(sector, int(data.size() / DiscMedium::SectorBytes), data.data()));
        played += data;
    }
    QVERIFY2(played == disc, "the disc did not play as one");
    for (int sector : {200, 96, 94, 3, 170}) {
        QByteArray data(2 * DiscMedium::SectorBytes, '\0');
        QVERIFY(medium->readAudio(sector, 2, data.data()));
        QVERIFY2(data == disc.mid(qint64(sector) * DiscMedium::SectorBytes, data.size()), qPrintable(QString::number(sector)));
    }
}

void DiscImagesTest::hangingReaderIsKilled()
{
    // Handed a FIFO, libcdio's open waits for a writer that never comes; the child is killed at its deadline.
    QVERIFY(!ImageProbe::run(QFile::encodeName(folder.filePath(QStringLiteral("pipe.bin")))));
}

QTEST_MAIN(DiscImagesTest)
#include "tst_discimages.moc"
