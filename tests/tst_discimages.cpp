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

void DiscImagesTest::hangingReaderIsKilled()
{
    // Handed a FIFO, libcdio's open waits for a writer that never comes; the child is killed at its deadline.
    QVERIFY(!ImageProbe::run(QFile::encodeName(folder.filePath(QStringLiteral("pipe.bin")))));
}

QTEST_MAIN(DiscImagesTest)
#include "tst_discimages.moc"
