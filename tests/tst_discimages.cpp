// Disc images as a hostile tester makes them: each opens to the right tracks or to none, without a crash or a hang.
#include "TestMedia.h"
#include "platform/disc/DiscFactory.h"
#include "platform/disc/DiscTime.h"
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

// True only if every byte was taken. An existing file is replaced, so a sheet can be written again
// under the same name.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A big-endian 32-bit value, as NRG chunks hold them.
QByteArray be32(quint32 v)
{
    // Each cast keeps the low eight bits of its shift: 150 becomes 00 00 00 96, and -150 passed as
    // unsigned becomes FF FF FF 6A. The first byte is a QByteArray so that each + appends a byte
    // instead of adding numbers.
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

} // namespace

Q_DECLARE_METATYPE(TestMedia::NrgChunk)

class DiscImagesTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before any of the data functions, which read the track lengths it stores and name the
    // files it makes.
    void initTestCase();
    void imageOpensToItsTracksOrNone_data();
    void imageOpensToItsTracksOrNone();
    void damagedNrgOpensSaneOrNot_data();
    void damagedNrgOpensSaneOrNot();
    void cueTextReachesTheTable();
    void tocLaysItsItemsOut();
    void splitDiscPlaysAsOne_data();
    void splitDiscPlaysAsOne();
    void hangingReaderIsKilled();

private:
    // Shared by all tests and removed with the test object. Sheets written by one row stay there
    // for the rest of the run, so rows use names that do not clash.
    QTemporaryDir folder;
    QList<int> frames; // the tracks' lengths of the standard disc: 85 frames (1.13 s) each
};

// The files the sheets below name, and images made whole.
void DiscImagesTest::initTestCase()
{
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    const QList<TestMedia::DiscTrack> tracks = TestMedia::AudioTracks({1, 1, 1});
    for (const TestMedia::DiscTrack &t : tracks)
        frames.append(t.frames);
    // The sheets below spell out positions by hand, and they hold only for these lengths: track 2
    // starts at 00:01:10, which is 75 + 10 = 85 frames, and track 3 at 00:02:20, which is 170.
    QCOMPARE(frames, (QList<int>{85, 85, 85}));

    // album.cue names other.bin, as most rips are named.
    QVERIFY(!TestMedia::WriteDiscImage(folder.path(), QStringLiteral("other"), tracks).isEmpty());
    // Only the sheet is renamed. The data stays under other.bin, the name that the sheet and many
    // of the rows below use.
    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("other.cue")), dir.filePath(QStringLiteral("album.cue"))));
    // Copies for the two sheets that name a missing file; each copy shares its sheet's base name,
    // by which it has to be found.
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("other.bin")), dir.filePath(QStringLiteral("stand-in.bin"))));
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("other.bin")), dir.filePath(QStringLiteral("sloppy.bin"))));
    QVERIFY(!TestMedia::WriteDiscImagePerTrack(folder.path(), QStringLiteral("split"), tracks).isEmpty());
    QVERIFY(
        !TestMedia::WriteTocImage(dir.filePath(QStringLiteral("tocdisc")), QStringLiteral("album"), frames).isEmpty());
    // The whole disc in one WAVE file.
    QByteArray pcm;
    // The samples depend on the track number, so a reader that lands in the wrong track is caught
    // by comparing the audio.
    for (int n = 1; n <= 3; ++n)
        pcm += TestMedia::TrackSamples(n, frames[n - 1]);
    QVERIFY(TestMedia::WriteWave(dir.filePath(QStringLiteral("disc.wav")), pcm));

    // CUE sheets over decoded audio: one WAVE or FLAC file per track, or a WAVE file of another shape.
    const QList<int> split{frames[0], frames[1], frames[2]};
    QVERIFY(
        !TestMedia::WriteSplitDisc(folder.path(), QStringLiteral("waves"), split, 20, TestMedia::GapStyle::Prepended)
             .isEmpty());
    // The same tracks as FLAC files, with each gap at the end of the file before it and an extra
    // 100 at the very end that does not fill a sector.
    QVERIFY(!TestMedia::WriteSplitDisc(folder.path(), QStringLiteral("flacs"), split, 20, TestMedia::GapStyle::Appended,
                                       true, 100)
                 .isEmpty());
    QVERIFY(TestMedia::WriteWave(dir.filePath(QStringLiteral("extensible.wav")), TestMedia::TrackSamples(1, frames[0]),
                                 TestMedia::WaveVariant::Extensible));
    QVERIFY(TestMedia::WriteWave(dir.filePath(QStringLiteral("rf64.wav")), TestMedia::TrackSamples(1, frames[0]),
                                 TestMedia::WaveVariant::Rf64));
    // Well-formed files at a rate that is not the 44.1 kHz of CD audio; the sheets over them must
    // give no disc.
    QVERIFY(TestMedia::WriteWave(dir.filePath(QStringLiteral("48k.wav")), TestMedia::TrackSamples(1, 75),
                                 TestMedia::WaveVariant::Pcm16, 48000));
    QVERIFY(TestMedia::WriteFlac(dir.filePath(QStringLiteral("48k.flac")), TestMedia::TrackSamples(1, 75), 48000));
    // The right opening mark with no stream behind it, so looking at the first four bytes is not
    // enough to accept the file.
    QVERIFY(writeText(dir.filePath(QStringLiteral("fake.flac")), "fLaC and nothing a decoder wants"));

    // Cut inside track 2, a part sector left over.
    QVERIFY(!TestMedia::WriteDiscImage(folder.path(), QStringLiteral("cut"), tracks).isEmpty());
    // Keeps 85 + 40 = 125 whole sectors and 100 bytes. The matching row expects lengths of 85 and
    // 40, so the odd bytes are dropped.
    QVERIFY(
        QFile::resize(dir.filePath(QStringLiteral("cut.bin")), qint64(frames[0] + 40) * DiscTime::SectorBytes + 100));

    QVERIFY(dir.mkdir(QStringLiteral("folder.cue")));
    // Opening a FIFO for reading waits until something opens it for writing, and nothing here
    // does. Code that opens it without looking at its type first would hang.
    QVERIFY(::mkfifo(qPrintable(dir.filePath(QStringLiteral("fifo.cue"))), 0600) == 0);
    QVERIFY(::mkfifo(qPrintable(dir.filePath(QStringLiteral("pipe.bin"))), 0600) == 0);
    QVERIFY(writeText(dir.filePath(QStringLiteral("lonely.bin")), QByteArray(10 * DiscTime::SectorBytes, '\1')));
    QVERIFY(TestMedia::WriteEmpty(dir.filePath(QStringLiteral("empty.toc"))));
    QVERIFY(TestMedia::WriteGarbage(dir.filePath(QStringLiteral("garbage.nrg"))));
}

void DiscImagesTest::imageOpensToItsTracksOrNone_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QByteArray>("sheet");   // written to the image first; none: made in initTestCase
    QTest::addColumn<QList<int>>("lengths"); // of the tracks it must show; none: it must fail

    const QList<int> none;
    const QList<int> &all = frames;
    // 3 times 85, or 255 sectors: the length of a single track that takes in all of other.bin.
    const int whole = frames[0] + frames[1] + frames[2];
    const QByteArray bin = "FILE \"other.bin\" BINARY\n";
    // Fragments to be joined: a FILE line followed by this one makes a complete one-track sheet.
    const QByteArray track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const QByteArray tocTrack = "TRACK AUDIO\nFILE \"other.bin\" 0\n";

    QTest::newRow("CUE naming a BIN of another name") << "album.cue" << QByteArray() << all;
    QTest::newRow("one BIN per track") << "split.cue" << QByteArray() << all;
    // Track 2's index 0 lies at sector 75 of the first file and its index 1 at the start of the
    // second. Track 1 runs up to that index 1, so both tracks are 85 long and the 10 pregap
    // sectors belong to the first.
    QTest::newRow("pregap at the end of the file before")
        << "gaps.cue"
        << QByteArray("FILE \"split 01.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 00 00:01:00\n"
                      "FILE \"split 02.bin\" BINARY\n    INDEX 01 00:00:00\n")
        << frames.mid(0, 2);
    QTest::newRow("TOC naming its data file relative to itself") << "tocdisc/album.toc" << QByteArray() << all;
    // Tracks cut out by start and length, in samples or MSF, the file named in another case.
    QTest::newRow("TOC cutting tracks out of a WAVE file")
        << "wave.toc"
        << QByteArray("CD_DA\nTRACK AUDIO\nFILE \"DISC.WAV\" 0 49980\nTRACK AUDIO\nFILE \"disc.wav\" 49980 0:1:10\n"
                      "TRACK AUDIO\nFILE \"disc.wav\" 0:2:20\n")
        << all;
    QTest::newRow("TOC naming a missing file: the BIN of its own name stands in")
        << "stand-in.toc"
        << QByteArray("TRACK AUDIO\nFILE \"gone.raw\" 0 0:1:10\nTRACK AUDIO\nFILE \"gone.raw\" 0:1:10 0:1:10\n")
        << frames.mid(0, 2);
    // Neither the drive nor the folder exists here; the file can be found only by its last part,
    // and only if case is ignored.
    QTest::newRow("CUE naming a Windows path in another case")
        << "windows.cue"
        << QByteArray("FILE \"C:\\Rips\\OTHER.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 01 00:01:10\n  TRACK 03 AUDIO\n    INDEX 01 00:02:20\n")
        << all;
    // The repeated CATALOG and ISRC lines and the FLAGS line before any track must be passed over,
    // not make the sheet fail. gone.bin is missing, so sloppy.bin has to serve.
    QTest::newRow("CUE with a BOM, CRLF, stray lines, a missing BIN")
        << "sloppy.cue"
        << QByteArray("\xEF\xBB\xBFREM made by hand\r\nCATALOG 0000000000000\r\nCATALOG 0000000000001\r\n"
                      "FLAGS DCP\r\nFILE \"gone.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    ISRC XX0000000000\r\n"
                      "    ISRC XX0000000001\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:01:10\r\n"
                      "  TRACK 03 AUDIO\r\n    INDEX 01 00:02:20\r\n")
        << all;

    // Each track runs to the next one's index 1, its pregap included.
    QTest::newRow("CUE over WAVE files, gaps in the next file")
        << "waves.cue" << QByteArray() << QList<int>{frames[0] + 20, frames[1] + 20, frames[2]};
    // The first two tracks gain their 20-sector gap. The last gains one sector, as the leftover
    // samples are rounded up to a whole one, unlike those of the cut BIN below.
    QTest::newRow("CUE over FLAC files, gaps appended, a part sector at the end")
        << "flacs.cue" << QByteArray() << QList<int>{frames[0] + 20, frames[1] + 20, frames[2] + 1};
    QTest::newRow("CUE over WAVE_FORMAT_EXTENSIBLE") << "extensible.cue"
                                                     << "FILE \"extensible.wav\" WAVE\n" + track << frames.mid(0, 1);
    QTest::newRow("CUE over RF64") << "rf64.cue"
                                   << "FILE \"rf64.wav\" WAVE\n" + track << frames.mid(0, 1);
    QTest::newRow("CUE over a 48 kHz WAVE") << "48k.cue"
                                            << "FILE \"48k.wav\" WAVE\n" + track << none;
    QTest::newRow("CUE over a 48 kHz FLAC") << "48kflac.cue"
                                            << "FILE \"48k.flac\" FLAC\n" + track << none;
    // The sheet says WAVE while the file begins as FLAC. Neither reading gives usable audio.
    QTest::newRow("CUE over a broken FLAC") << "fakeflac.cue"
                                            << "FILE \"fake.flac\" WAVE\n" + track << none;
    // Raw samples carry no WAVE header, and the sheet's word for the type must not be enough to
    // play them.
    QTest::newRow("CUE calling a BIN a WAVE") << "binaswave.cue"
                                              << "FILE \"other.bin\" WAVE\n" + track << none;

    // Sheets with places past their data, read as libcdio reads them rather than refused.
    QTest::newRow("TOC starting in a file past its end: read from its start")
        << "pastend.toc" << QByteArray("TRACK AUDIO\nFILE \"other.bin\" 1:0:0\n") << QList<int>{whole};
    // 9:0:0 is far beyond the 255 sectors of data. The track keeps its full length, and its first
    // sector must still be its own audio.
    QTest::newRow("TOC whose START is past the track's data: silence before it")
        << "startpast.toc" << tocTrack + "START 9:0:0\n"
        << QList<int>{whole};
    QTest::newRow("TOC with an index past the track's end") << "indexpast.toc" << tocTrack + "INDEX 9:0:0\n"
                                                            << QList<int>{whole};

    // Seconds run from 0 to 59, so 0:60:0 is refused and not carried over into a minute.
    QTest::newRow("TOC: 60 seconds") << "msf.toc" << QByteArray("TRACK AUDIO\nFILE \"other.bin\" 0:60:0\n") << none;
    QTest::newRow("TOC: unknown mode") << "mode.toc" << QByteArray("TRACK MODE1_FORM45\nSILENCE 1:0:0\n") << none;
    QTest::newRow("TOC: standard input") << "stdin.toc" << QByteArray("TRACK AUDIO\nFILE \"-\" 0\n") << none;
    // Index positions within a track must rise; 20 followed by 10 does not.
    QTest::newRow("TOC: indexes going back") << "indexes.toc" << tocTrack + "INDEX 0:0:20\nINDEX 0:0:10\n" << none;
    QTest::newRow("TOC: two STARTs") << "twostarts.toc" << tocTrack + "START 0:0:10\nSTART 0:0:20\n" << none;
    QTest::newRow("TOC: no track") << "notrack.toc" << QByteArray("CD_DA\nCATALOG \"0000000000000\"\n") << none;
    QTest::newRow("TOC: none of its files there")
        << "nofiles.toc" << QByteArray("TRACK AUDIO\nFILE \"gone.raw\" 0 1:0:0\nTRACK AUDIO\nFILE \"gone.wav\" 0\n")
        << none;
    // The inner brace closes but the outer one never does, so the track that follows is swallowed
    // by the text block.
    QTest::newRow("TOC: CD_TEXT never closed") << "unclosed.toc"
                                               << "CD_TEXT { LANGUAGE 0 { TITLE \"x\" }\n" + tocTrack << none;
    // Each file at each offset holds a descriptor, each name is looked for: as many as a CUE sheet's files.
    const auto pieceAt = [](int sector) {
        // A piece one sector long, starting the given number of sectors into the file. The # value
        // is an offset in bytes, the 0 a start within what follows, and 0:0:1 the length.
        return "FILE \"other.bin\" #" + QByteArray::number(sector * DiscTime::SectorBytes) + " 0 0:0:1\n";
    };
    QByteArray pieces = "TRACK AUDIO\n";
    // One piece that exists, then 99 names that do not: 100 different names in all, one more than
    // is accepted.
    QByteArray names = "TRACK AUDIO\n" + pieceAt(0);
    for (int n = 0; n < 99; ++n) {
        pieces += pieceAt(n);
        names += "FILE \"gone" + QByteArray::number(n) + ".bin\" 0 0:0:1\n";
    }
    // Ninety-nine pieces of one sector make one track of 99. The next row adds a piece at sector
    // 99, which other.bin does hold, so that row fails for the count and not for lack of data.
    QTest::newRow("TOC: one file at 99 offsets") << "offsets.toc" << pieces << QList<int>{99};
    QTest::newRow("TOC: one file at 100 offsets") << "moreoffsets.toc" << pieces + pieceAt(99) << none;
    QTest::newRow("TOC: 100 names") << "names.toc" << names << none;

    QTest::newRow("BIN cut inside track 2") << "cut.cue" << QByteArray() << QList<int>{frames[0], 40};
    // 90:00:00 is sector 405000 of a file with 255. Track 2 is left out, and track 1 takes the
    // whole file.
    QTest::newRow("track starting past the BIN's end: the disc ends with track 1")
        << "beyond.cue" << bin + track + "  TRACK 02 AUDIO\n    INDEX 01 90:00:00\n"
        << QList<int>{whole};
    QTest::newRow("folder") << "folder.cue" << QByteArray() << none;
    QTest::newRow("FIFO") << "fifo.cue" << QByteArray() << none;
    QTest::newRow("CUE naming a FIFO") << "fifobin.cue"
                                       << "FILE \"pipe.bin\" BINARY\n" + track << none;
    // folder.cue is the directory made in initTestCase(), used here as if it were a data file.
    QTest::newRow("CUE naming a folder") << "dirbin.cue"
                                         << "FILE \"folder.cue\" BINARY\n" + track << none;
    // The device delivers zeros without end, so nothing that reads until the end of the file would
    // ever finish.
    QTest::newRow("CUE naming a device") << "zero.cue"
                                         << "FILE \"/dev/zero\" BINARY\n" + track << none;
    QTest::newRow("TOC naming a FIFO") << "fifo.toc" << QByteArray("CD_DA\nTRACK AUDIO\nFILE \"pipe.bin\" 0\n") << none;
    QTest::newRow("BIN without CUE") << "lonely.bin" << QByteArray() << none;
    QTest::newRow("empty TOC") << "empty.toc" << QByteArray() << none;
    QTest::newRow("garbage NRG") << "garbage.nrg" << QByteArray() << none;
    // A CD has at most 99 tracks.
    QTest::newRow("CUE: track 250") << "number.cue" << bin + "  TRACK 250 AUDIO\n    INDEX 01 00:00:00\n" << none;
    QTest::newRow("CUE: 99 seconds") << "seconds.cue" << bin + "  TRACK 01 AUDIO\n    INDEX 01 00:99:00\n" << none;
    QTest::newRow("CUE: 150-minute pregap")
        << "pregap.cue" << bin + "  TRACK 01 AUDIO\n    PREGAP 150:00:00\n    INDEX 01 00:00:00\n"
        << none;
    // Index 0 is at sector 150 and index 1 at 75, so the track would start before its own pregap.
    QTest::newRow("CUE: index going back")
        << "backwards.cue" << bin + track + "  TRACK 02 AUDIO\n    INDEX 00 00:02:00\n    INDEX 01 00:01:00\n"
        << none;
    QTest::newRow("CUE: no tracks") << "notracks.cue" << bin << none;
}

void DiscImagesTest::imageOpensToItsTracksOrNone()
{
    QFETCH(QString, image);
    QFETCH(QByteArray, sheet);
    QFETCH(QList<int>, lengths);
    const QString path = folder.filePath(image);
    if (!sheet.isEmpty())
        QVERIFY(writeText(path, sheet));
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(path);
    // A row with no lengths expects a failure, so a medium has to exist exactly when lengths were
    // given.
    QCOMPARE(bool(medium), !lengths.isEmpty());
    if (!medium)
        return;
    QList<int> shown;
    for (const DiscMedium::Track &t : medium->toc().tracks)
        shown.append(t.endSector - t.firstSector);
    QCOMPARE(shown, lengths);
    // Each track's first sector is its own audio's, the last one readable, nothing beyond.
    QByteArray sector(DiscTime::SectorBytes, '\0');
    for (const DiscMedium::Track &t : medium->toc().tracks) {
        // The entry's place in the list, counted from one: the numbers must run 1, 2, 3 without
        // gaps or repeats.
        QCOMPARE(t.number, int(&t - medium->toc().tracks.data()) + 1);
        QVERIFY(medium->readAudio(t.firstSector, 1, sector.data()));
        QVERIFY2(sector == TestMedia::TrackSamples(t.number, 1), qPrintable(QStringLiteral("track %1").arg(t.number)));
        // endSector is the first sector after the track, so the last readable one is one less.
        // Reading endSector of the last track must fail, as checked below.
        QVERIFY(medium->readAudio(t.endSector - 1, 1, sector.data()));
    }
    QVERIFY(!medium->readAudio(medium->toc().tracks.last().endSector, 1, sector.data()));
}

void DiscImagesTest::damagedNrgOpensSaneOrNot_data()
{
    QTest::addColumn<QList<TestMedia::NrgChunk>>("chunks");
    QTest::addColumn<qint64>("chunkOffset"); // where the footer says the chunks begin; -1: after the sectors

    using Chunks = QList<TestMedia::NrgChunk>;
    // Track 1 from LBA -150, the lead-out at 150: two seconds of sectors.
    const QByteArray cuex =
        be32(0x01000000) + be32(quint32(-150)) + be32(0x01010000) + be32(0) + be32(0x01AA0100) + be32(150);
    // The header promises 0x7FFFFFF0 bytes where 24 follow. Trusting that number would mean a huge
    // allocation or a read far past the end.
    QTest::newRow("a chunk claiming 2 GB") << Chunks{{"CUEX", cuex, 0x7FFFFFF0}} << qint64(-1);
    // An entry here is two 32-bit values, 8 bytes; 13 bytes hold one entry and part of a second.
    QTest::newRow("a CUEX chunk of an odd size") << Chunks{{"CUEX", cuex.left(13)}, {"END!", {}}} << qint64(-1);
    QTest::newRow("an empty DAOX chunk") << Chunks{{"CUEX", cuex}, {"DAOX", {}}, {"END!", {}}} << qint64(-1);
    // The chunk's first value is 20, but only 14 bytes are there in all.
    QTest::newRow("a short DAOX chunk") << Chunks{{"CUEX", cuex},
                                                  {"DAOX", be32(20) + QByteArray(10, '\xFF')},
                                                  {"END!", {}}}
                                        << qint64(-1);
    QTest::newRow("a DAOX chunk of garbage")
        << Chunks{{"CUEX", cuex}, {"DAOX", QByteArray(200, '\xFF')}, {"END!", {}}} << qint64(-1);
    QTest::newRow("garbage ETN2 and SINF chunks")
        << Chunks{{"ETN2", QByteArray(32, '\xFF')}, {"SINF", be32(99)}, {"END!", {}}} << qint64(-1);
    QTest::newRow("an unknown chunk") << Chunks{{"ZZZZ", QByteArray(8, '\1')}} << qint64(-1);
    QTest::newRow("no END! chunk") << Chunks{{"CUEX", cuex}} << qint64(-1);
    // One tebibyte into a small file, which also does not fit in 32 bits.
    QTest::newRow("the footer pointing past the end") << Chunks{} << (qint64(1) << 40);
    // Offset 100 falls among the zeroed sectors, so what is read there as chunk headers is all
    // zeros although proper chunks exist further on.
    QTest::newRow("the footer pointing into the sectors") << Chunks{{"CUEX", cuex}, {"END!", {}}} << qint64(100);
}

void DiscImagesTest::damagedNrgOpensSaneOrNot()
{
    QFETCH(QList<TestMedia::NrgChunk>, chunks);
    QFETCH(qint64, chunkOffset);
    // Damaged beyond saying what it holds: anything sane, or nothing.
    const QString image = folder.filePath(QStringLiteral("damaged.nrg"));
    // Rewritten for each row under the same name, with 150 silent sectors ahead of the chunks.
    QVERIFY(TestMedia::WriteNrgImage(image, QByteArray(150 * DiscTime::SectorBytes, '\0'), chunks, chunkOffset));
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(image);
    // No particular table is demanded. A medium that does open must pass the sanity rules, and
    // none at all is just as good.
    QVERIFY(!medium || TocRules::sane(medium->toc()));
}

void DiscImagesTest::cueTextReachesTheTable()
{
    const QString cue = folder.filePath(QStringLiteral("titled.cue"));
    // Latin-1, as older rips are written; quoted and unquoted names.
    QVERIFY(writeText(cue, "PERFORMER \"Caf\xe9 Trio\"\nTITLE Night Songs\nFILE \"other.bin\" BINARY\n"
                           "  TRACK 01 AUDIO\n    TITLE \"First\"\n    PERFORMER Solo\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    INDEX 01 00:01:10\n"));
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(cue);
    QVERIFY(medium);
    // A reference into the medium, which has to outlive it.
    const DiscMedium::Toc &toc = medium->toc();
    // The byte E9 alone is not valid UTF-8, so the right accent shows that the sheet was read as
    // Latin-1.
    QCOMPARE(toc.performer, QStringLiteral("Café Trio"));
    QCOMPARE(toc.title, QStringLiteral("Night Songs"));
    QCOMPARE(toc.tracks.size(), 2);
    QCOMPARE(toc.tracks[0].title, QStringLiteral("First"));
    QCOMPARE(toc.tracks[0].performer, QStringLiteral("Solo"));
    // A track without a title of its own stays untitled; it does not take over the disc's.
    QCOMPARE(toc.tracks[1].title, QString());
    QCOMPARE(toc.tracks[1].firstSector, 85);
}

void DiscImagesTest::tocLaysItsItemsOut()
{
    const QDir dir(folder.filePath(QStringLiteral("mixed")));
    QVERIFY(dir.mkpath(QStringLiteral("sub")));
    // Each pair of bytes is exchanged, giving samples in the other byte order. The sheet marks
    // this file SWAP, and the last track must read back as the plain samples.
    QByteArray swapped = TestMedia::TrackSamples(4, 50);
    for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    QVERIFY(writeText(dir.filePath(QStringLiteral("a.raw")), TestMedia::TrackSamples(1, 100)));
    // The text before the samples is exactly 12 bytes long, and #12 in the sheet skips it. An
    // offset off by a single byte would garble every sample.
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
    // In the sheet the accent is an octal escape and the inner quotes are escaped; both must be
    // resolved. The disc's text comes from language 0, not language 1.
    QCOMPARE(table.title, QStringLiteral("Café \"Live\""));
    QCOMPARE(table.performer, QStringLiteral("Band"));
    QCOMPARE(table.tracks.size(), 4);
    QCOMPARE(table.tracks[0].title, QStringLiteral("One"));
    QCOMPARE(table.tracks[0].performer, QStringLiteral("Solo"));
    // Start, end and whether it is audio. The pregap fills 0 to 75, and A.RAW adds 1:25, or 100
    // sectors, up to 175. Track 2 has 40 data sectors, then track 3's silence of 20 and 1176
    // samples, 2 sectors, which brings it to 237. With 60 sectors track 3 ends at 297, and 29400
    // samples are 50 more, up to 347.
    const QList<std::tuple<int, int, bool>> expected{
        {75, 175, true}, {175, 237, false}, {237, 297, true}, {297, 347, true}};
    for (int t = 0; t < 4; ++t) {
        const DiscMedium::Track &track = table.tracks[t];
        QCOMPARE(std::make_tuple(track.number, track.firstSector, track.endSector, track.audio),
                 std::tuple_cat(std::make_tuple(t + 1), expected[t]));
    }
    const auto read = [&medium](int sector, int count) {
        // Filled with a value that is not silence, so a medium that reports success without
        // writing anything fails the comparison with zeros. A refused read comes back as an empty
        // array.
        QByteArray data(count * DiscTime::SectorBytes, '\x55');
        return medium->readAudio(sector, count, data.data()) ? data : QByteArray();
    };
    // The first track starts at 75, but the pregap before it can still be read, as silence.
    QCOMPARE(read(0, 75), QByteArray(75 * DiscTime::SectorBytes, '\0'));
    QCOMPARE(read(75, 100), TestMedia::TrackSamples(1, 100));
    // Sectors 215 to 237 lie within the range of track 2, which is data, yet they are the silence
    // before track 3 and must be readable.
    QCOMPARE(read(215, 22), QByteArray(22 * DiscTime::SectorBytes, '\0'));
    QCOMPARE(read(237, 60), TestMedia::TrackSamples(3, 60));
    QCOMPARE(read(297, 50), TestMedia::TrackSamples(4, 50));
    // Data never plays, nor does anything past the disc's end.
    QCOMPARE(read(180, 1), QByteArray());
    // Sectors 170 to 179 cross from audio into data at 175. The whole read is refused, not cut
    // short.
    QCOMPARE(read(170, 10), QByteArray());
    // Sector 346 is the last one and 347 does not exist, so asking for both fails as well.
    QCOMPARE(read(346, 2), QByteArray());
}

void DiscImagesTest::splitDiscPlaysAsOne_data()
{
    // The gap style travels as an int and is cast back in the test.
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
    // Style and format together differ in each row, so no row reuses the files of another.
    const QString base = QStringLiteral("split%1%2").arg(style).arg(flac);
    const QString cue =
        TestMedia::WriteSplitDisc(folder.path(), base, lengths, Gap, TestMedia::GapStyle(style), flac, tail);
    QVERIFY(!cue.isEmpty());
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(cue);
    QVERIFY(medium);
    const QList<DiscMedium::Track> &tracks = medium->toc().tracks;
    QCOMPARE(tracks.size(), 3);
    QCOMPARE(tracks[1].title, QStringLiteral("Track 2"));
    const QList<int> starts{tracks[0].firstSector, tracks[1].firstSector, tracks[2].firstSector, tracks[2].endSector};
    // Each start adds a track and a gap of 15: 80 + 15 = 95, 95 + 61 + 15 = 171, and the end is
    // 171 + 70 = 241. A tail adds one sector. The numbers hold for each style, so gaps left out of
    // the files still have to take up their place on the disc.
    QCOMPARE(starts, (QList<int>{0, 95, 171, 241 + (tail > 0 ? 1 : 0)}));

    QByteArray disc = TestMedia::SplitDiscSamples(lengths, Gap, TestMedia::GapStyle(style), tail);
    // Fills the last sector with silence. The outer remainder turns a full sector of padding into
    // none when the samples already end on a boundary.
    disc.append(
        QByteArray((DiscTime::SectorBytes - disc.size() % DiscTime::SectorBytes) % DiscTime::SectorBytes, '\0'));
    // In reads that straddle the files' ends, then here and there, backwards, as seeks go.
    QByteArray played;
    // Steps of 7 do not line up with the files: the read from 77 crosses the end of track 1's
    // audio at 80, and the one from 91 crosses the start of track 2 at 95. The last read is
    // shortened to what is left, 3 sectors from 238 when there is no tail.
    for (int sector = 0; sector < starts.last(); sector += 7) {
        QByteArray data(std::min(7, starts.last() - sector) * DiscTime::SectorBytes, '\0');
        QVERIFY(medium->readAudio(sector, int(data.size() / DiscTime::SectorBytes), data.data()));
        played += data;
    }
    QVERIFY2(played == disc, "the disc did not play as one");
    // Two sectors from each place: 94 and 170 cross into tracks 2 and 3, while the others lie
    // inside a track. Going backwards shows that a decoder can return to an earlier position.
    for (int sector : {200, 96, 94, 3, 170}) {
        QByteArray data(2 * DiscTime::SectorBytes, '\0');
        QVERIFY(medium->readAudio(sector, 2, data.data()));
        QVERIFY2(data == disc.mid(qint64(sector) * DiscTime::SectorBytes, data.size()),
                 qPrintable(QString::number(sector)));
    }
}

// Calls the probe directly with a pipe that has no writer, so the call has to end on its own and
// report failure.
void DiscImagesTest::hangingReaderIsKilled()
{
    // Handed a FIFO, libcdio's open waits for a writer that never comes; the child is killed at its deadline.
    QVERIFY(!ImageProbe::run(QFile::encodeName(folder.filePath(QStringLiteral("pipe.bin")))));
}

QTEST_MAIN(DiscImagesTest)
#include "tst_discimages.moc"
