// The disc source on a medium that behaves like a drive: a spin-up, slow reads, unreadable sectors.
#include "AudioCapture.h"
#include "SlowMedium.h"
#include "TestMedia.h"
#include "platform/device/CdDevice.h"
#include "platform/device/MediaControl.h"
#include "platform/disc/DiscFactory.h"
#include "platform/disc/DiscSource.h"
#include "platform/disc/DiscTime.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class DiscSourceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void slowReadsPlayATrackWithoutAGap();
    void badRegionPlaysAsSilence();
    void longBadRegionEndsTheTrack_data();
    void longBadRegionEndsTheTrack();
    void slowFailingReadsCostOnlyTheBadStretch();
    void badStretchSilencesAtMostAPieceEachSide_data();
    void badStretchSilencesAtMostAPieceEachSide();
    void closingStopsRetriesAtOnce();

private:
    std::unique_ptr<SlowMedium> slowMedium(int spinUpMs, int readMs, const QList<SlowMedium::Sectors> &failing,
                                           int failMs = -1);
    // Opens the device on a slow medium; the track of that index, or a null track when opening failed.
    const DiscMedium::Track *openDevice(int index, int spinUpMs, int readMs,
                                        const QList<SlowMedium::Sectors> &failing = {}, int failMs = -1);
    // Plays the whole of `track` and waits until the device stops.
    bool playToTheEnd(const DiscMedium::Track &track);
    // The track's samples as stored in the image.
    QByteArray stored(const DiscMedium::Track &track);
    // For each sector of `played`, whether it is heard (the same as in `expected`) or silent; the first
    // sector that is neither goes to `outOfPlace` (-1: none).
    static QList<bool> heardSectors(const QByteArray &played, const QByteArray &expected, qint64 &outOfPlace);

    QTemporaryDir folder;
    QString cue;
    AudioCapture capture;
    std::unique_ptr<CdDevice> device;
};

void DiscSourceTest::initTestCase()
{
    gst_init(nullptr, nullptr);
    QVERIFY(folder.isValid());
    cue = TestMedia::WriteDiscImage(folder.path(), QStringLiteral("disc"), TestMedia::AudioTracks({1, 2, 4}));
    QVERIFY(!cue.isEmpty());
    qputenv("VANTREL_CD_DEVICE", cue.toLocal8Bit());
}

void DiscSourceTest::cleanup()
{
    device.reset();
    capture.clear();
    capture.setMaxLateness(-1);
}

std::unique_ptr<SlowMedium> DiscSourceTest::slowMedium(int spinUpMs, int readMs,
                                                       const QList<SlowMedium::Sectors> &failing, int failMs)
{
    std::unique_ptr<DiscMedium> image = DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE"));
    return image ? std::make_unique<SlowMedium>(std::move(image), spinUpMs, readMs, failing, failMs) : nullptr;
}

const DiscMedium::Track *DiscSourceTest::openDevice(int index, int spinUpMs, int readMs,
                                                    const QList<SlowMedium::Sectors> &failing, int failMs)
{
    std::unique_ptr<SlowMedium> medium = slowMedium(spinUpMs, readMs, failing, failMs);
    if (!medium)
        return nullptr;
    // The table outlives this call: the device keeps the medium.
    const DiscMedium::Track *track = &medium->toc().tracks[index];
    device = CdDevice::open(std::move(medium), capture.factory());
    return device ? track : nullptr;
}

bool DiscSourceTest::playToTheEnd(const DiscMedium::Track &track)
{
    device->play(DiscTime::timeOfFrame(track.firstSector), DiscTime::timeOfFrame(track.endSector));
    if (device->mode() != MediaControl::ModePlaying && device->mode() != MediaControl::ModeSeeking)
        return false;
    return QTest::qWaitFor([this] { return device->mode() == MediaControl::ModeStopped; }, 20000);
}

QByteArray DiscSourceTest::stored(const DiscMedium::Track &track)
{
    QFile bin(folder.filePath(QStringLiteral("disc.bin")));
    if (!bin.open(QIODevice::ReadOnly) || !bin.seek(qint64(track.firstSector) * DiscTime::SectorBytes))
        return {};
    return bin.read(qint64(track.endSector - track.firstSector) * DiscTime::SectorBytes);
}

QList<bool> DiscSourceTest::heardSectors(const QByteArray &played, const QByteArray &expected, qint64 &outOfPlace)
{
    constexpr qint64 Sector = DiscTime::SectorBytes;
    const QByteArray silence(Sector, '\0');
    QList<bool> heard;
    outOfPlace = -1;
    for (qint64 at = 0; at < played.size() / Sector; ++at) {
        const QByteArray here = played.mid(at * Sector, Sector);
        heard.append(here != silence);
        if (heard.last() && here != expected.mid(at * Sector, Sector) && outOfPlace < 0)
            outOfPlace = at;
    }
    return heard;
}

void DiscSourceTest::slowReadsPlayATrackWithoutAGap()
{
    // A buffer late by a tenth of a second is dropped, so a reader falling behind shows in the samples.
    capture.setMaxLateness(100 * GST_MSECOND);
    const DiscMedium::Track *track = openDevice(1, 1000, 300);
    QVERIFY(track);
    QVERIFY2(playToTheEnd(*track), "the track did not end");
    const QByteArray expected = stored(*track);
    QCOMPARE(capture.samples().size(), expected.size());
    QVERIFY2(capture.samples() == expected, "the samples played are not the track's");
}

void DiscSourceTest::badRegionPlaysAsSilence()
{
    // Neither end of the bad region on a boundary of the reader's reads or pieces.
    constexpr int BadFrom = 45, BadTo = 66;
    std::unique_ptr<SlowMedium> probe = slowMedium(0, 0, {});
    QVERIFY(probe);
    const int first = probe->toc().tracks[1].firstSector;
    const DiscMedium::Track *track = openDevice(1, 0, 5, {{first + BadFrom, first + BadTo}});
    QVERIFY(track);
    QVERIFY2(playToTheEnd(*track), "the track did not end");
    QByteArray expected = stored(*track);
    expected.replace(BadFrom * DiscTime::SectorBytes, (BadTo - BadFrom) * DiscTime::SectorBytes,
                     QByteArray((BadTo - BadFrom) * DiscTime::SectorBytes, '\0'));
    QCOMPARE(capture.samples().size(), expected.size());
    QVERIFY2(capture.samples() == expected, "silence is not where the bad region is, or only there");
}

void DiscSourceTest::longBadRegionEndsTheTrack_data()
{
    QTest::addColumn<int>("readMs");
    QTest::addColumn<int>("failMs");
    QTest::newRow("failing at once") << 0 << 0;
    // Unreadable time counts, not attempts: slow failures end the track as surely.
    QTest::newRow("each failure taking 400 ms") << 20 << 400;
}

void DiscSourceTest::longBadRegionEndsTheTrack()
{
    QFETCH(int, readMs);
    QFETCH(int, failMs);
    constexpr int GoodSectors = 30;
    std::unique_ptr<SlowMedium> probe = slowMedium(0, 0, {});
    QVERIFY(probe);
    const DiscMedium::Track &last = probe->toc().tracks[2];
    const DiscMedium::Track *track =
        openDevice(2, 0, readMs, {{last.firstSector + GoodSectors, last.endSector}}, failMs);
    QVERIFY(track);
    QVERIFY2(playToTheEnd(*track), "the track did not stop");
    const QByteArray played = capture.samples();
    const QByteArray good = stored(*track).left(GoodSectors * DiscTime::SectorBytes);
    QVERIFY2(played.startsWith(good), "the readable start of the track did not play");
    QVERIFY2(played.size() < stored(*track).size(), "the track played to its end");
    QVERIFY2(played.mid(good.size()).count('\0') == played.size() - good.size(),
             "the bad region did not play as silence");
}

void DiscSourceTest::slowFailingReadsCostOnlyTheBadStretch()
{
    // A second of bad sectors a second into the last track, each failing read taking 400 ms: retried
    // sector by sector, as fast failures are, they would take half a minute.
    constexpr int BadFrom = 75, BadTo = 150;
    std::unique_ptr<SlowMedium> probe = slowMedium(0, 0, {});
    QVERIFY(probe);
    const int first = probe->toc().tracks[2].firstSector;
    const DiscMedium::Track *track = openDevice(2, 0, 20, {{first + BadFrom, first + BadTo}}, 400);
    QVERIFY(track);
    QVERIFY2(playToTheEnd(*track), "the track did not end");
    const QByteArray expected = stored(*track);
    const QByteArray played = capture.samples();
    // Every sample keeps its place: the reader skipped ahead with silence, never shifting the music.
    QCOMPARE(played.size(), expected.size());
    // Each sector the disc's own or silent: what the reader was too late for, and the bad stretch itself.
    qint64 outOfPlace = -1;
    const QList<bool> heard = heardSectors(played, expected, outOfPlace);
    QVERIFY2(outOfPlace < 0, qPrintable(QStringLiteral("sector %1 out of place").arg(outOfPlace)));
    QVERIFY2(!heard.mid(BadFrom, BadTo - BadFrom).contains(true), "sound came out of the bad stretch");
    // Late for at most a read's worth before it; all there from a second and a half after it on
    // (it is back about half a second after it; the rest is slack for a loaded machine).
    QVERIFY2(heard.mid(0, BadFrom - 32).count(false) == 0, "music before the bad stretch went missing");
    QVERIFY2(heard.mid(BadTo + 112).count(false) == 0, "the music did not come back within a second and a half");
}

void DiscSourceTest::badStretchSilencesAtMostAPieceEachSide_data()
{
    // Sectors of the last track; the reader reads 32 sectors at a time from the track's start.
    QTest::addColumn<int>("badFrom");
    QTest::addColumn<int>("badTo");
    QTest::newRow("inside one read") << 66 << 86;
    QTest::newRow("across two reads") << 86 << 106;
    QTest::newRow("at the start of the range") << 0 << 20;
    // Before the reader is a second ahead: its lead is a read or two.
    QTest::newRow("across two reads, soon after the start") << 63 << 83;
}

void DiscSourceTest::badStretchSilencesAtMostAPieceEachSide()
{
    // Failing reads slow, good ones quick: retrying the stretch sector by sector would make the
    // reader late for the good music after it.
    QFETCH(int, badFrom);
    QFETCH(int, badTo);
    constexpr int Margin = 8; // a piece of the reader's retries
    std::unique_ptr<SlowMedium> probe = slowMedium(0, 0, {});
    QVERIFY(probe);
    const int first = probe->toc().tracks[2].firstSector;
    const DiscMedium::Track *track = openDevice(2, 0, 1, {{first + badFrom, first + badTo}}, 200);
    QVERIFY(track);
    QVERIFY2(playToTheEnd(*track), "the track did not end");
    const QByteArray expected = stored(*track);
    const QByteArray played = capture.samples();
    QCOMPARE(played.size(), expected.size());
    qint64 outOfPlace = -1;
    const QList<bool> heard = heardSectors(played, expected, outOfPlace);
    QVERIFY2(outOfPlace < 0, qPrintable(QStringLiteral("sector %1 out of place").arg(outOfPlace)));
    QVERIFY2(!heard.mid(badFrom, badTo - badFrom).contains(true), "sound came out of the bad stretch");
    const QString silent = QStringLiteral("good sectors silent: %1 before the stretch, %2 after")
                               .arg(heard.mid(0, badFrom).count(false))
                               .arg(heard.mid(badTo).count(false));
    QVERIFY2(!heard.mid(0, std::max(0, badFrom - Margin)).contains(false) && !heard.mid(badTo + Margin).contains(false),
             qPrintable(silent));
}

void DiscSourceTest::closingStopsRetriesAtOnce()
{
    // Every read fails, so the reader is deep in retries when the source closes.
    SlowMedium medium(DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE")), 0, 50, {{0, 1 << 30}});
    GstElement *pipeline = gst_parse_launch("appsrc name=disc ! fakesink", nullptr);
    QVERIFY(pipeline);
    GstElement *appsrc = gst_bin_get_by_name(GST_BIN(pipeline), "disc");
    auto source = std::make_unique<DiscSource>(medium, GST_APP_SRC(appsrc));
    source->setRange(0, GST_SECOND);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    QTRY_VERIFY(medium.reads() >= 5);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    const int before = medium.reads();
    source.reset();
    QVERIFY2(medium.reads() <= before + 1, "reads went on after the source closed");
    gst_object_unref(appsrc);
    gst_object_unref(pipeline);
}

QTEST_MAIN(DiscSourceTest)
#include "tst_discsource.moc"
