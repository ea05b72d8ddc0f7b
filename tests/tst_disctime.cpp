/*
 * Checks the DiscTime conversions between frames (75 a second), nanoseconds, minute:second:frame
 * text and the packed forms. The tables pin chosen values with their rounding and limits, and
 * everyFrameHoldsItsStart() then walks the whole range to show that timeOfFrame() and
 * frameOfTime() agree at each frame's edge. msf() sends one frame count through splitting,
 * joining, text, parsing and packing, so a fault in one direction cannot hide behind its inverse.
 * parse() holds the text form to its digit counts and ranges.
 */
#include "platform/Numbers.h"
#include "platform/disc/DiscTime.h"

#include <QTest>

using Numbers::PackMsf;
using Numbers::PackTmsf;

class TestDiscTime : public QObject
{
    Q_OBJECT

private slots:
    void timeOfFrame_data()
    {
        // Each value in a row must have exactly its column's type, which is why the plain numbers
        // below are wrapped in qint64().
        QTest::addColumn<qint64>("frame");
        QTest::addColumn<qint64>("time");
        QTest::newRow("the disc's start") << qint64(0) << qint64(0);
        QTest::newRow("a third of a nanosecond dropped") << qint64(1) << qint64(13333333);
        QTest::newRow("two thirds dropped") << qint64(2) << qint64(26666666);
        QTest::newRow("the last frame of a second") << qint64(74) << qint64(986666666);
        QTest::newRow("a whole second") << qint64(75) << qint64(1000000000);
        // 450000 / 75 is 6000 seconds. The cast on the first factor makes the product 64-bit; 6000
        // * 1000000000 does not fit an int.
        QTest::newRow("the longest disc's end") << qint64(450000) << qint64(6000) * 1000000000;
        QTest::newRow("before the start") << qint64(-1) << qint64(-1);
        // A frame before the start gives -1 whatever its distance, not a negative time: -75 frames
        // do not become -1000000000.
        QTest::newRow("a second before the start") << qint64(-75) << qint64(-1);
    }
    void timeOfFrame()
    {
        QFETCH(qint64, frame);
        QFETCH(qint64, time);
        QCOMPARE(DiscTime::timeOfFrame(frame), time);
    }

    void frameOfTime_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("frame");
        QTest::newRow("the disc's start") << qint64(0) << qint64(0);
        QTest::newRow("a nanosecond before frame 1's rounded start") << qint64(13333332) << qint64(0);
        // Plain division would lose this frame: 13333333 * 75 is 999999975, just short of a whole
        // 1000000000, and would give frame 0. The inverse has to allow for the fraction that
        // timeOfFrame() dropped.
        QTest::newRow("frame 1's start, rounded down") << qint64(13333333) << qint64(1);
        QTest::newRow("frame 2's start, rounded down") << qint64(26666666) << qint64(2);
        // The allowance for rounding must not reach too far: one nanosecond later is frame 150, so
        // adding a whole nanosecond before dividing would be wrong here.
        QTest::newRow("0:01:74 until the second is over") << qint64(1999999999) << qint64(149);
        QTest::newRow("on the second") << qint64(2000000000) << qint64(150);
        QTest::newRow("within a nanosecond before the start") << qint64(-1) << qint64(0);
    }
    void frameOfTime()
    {
        QFETCH(qint64, time);
        QFETCH(qint64, frame);
        QCOMPARE(DiscTime::frameOfTime(time), frame);
    }

    void everyFrameHoldsItsStart()
    {
        // Every frame of the longest disc: its start (rounded down to the ns) is in it, the ns before is not.
        constexpr qint64 LastFrame = 100 * 60 * DiscTime::FramesPerSecond;
        // Starts at 1 because frame 0 has no frame before it: frameOfTime(-1) is 0, not -1.
        for (qint64 frame = 1; frame <= LastFrame; ++frame) {
            const qint64 start = DiscTime::timeOfFrame(frame);
            if (DiscTime::frameOfTime(start) != frame || DiscTime::frameOfTime(start - 1) != frame - 1)
                QFAIL(qPrintable(QStringLiteral("frame %1 starts at %2 ns").arg(frame).arg(start)));
        }
    }

    void msf_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << 0 << 0 << 0 << "00:00:00";
        QTest::newRow("the last frame of a second") << qint64(74) << 0 << 0 << 74 << "00:00:74";
        QTest::newRow("a second") << qint64(75) << 0 << 1 << 0 << "00:01:00";
        QTest::newRow("the last frame of a minute") << qint64(4499) << 0 << 59 << 74 << "00:59:74";
        QTest::newRow("a minute") << qint64(4500) << 1 << 0 << 0 << "01:00:00";
        // 1 * 4500 + 2 * 75 + 3 = 4653.
        QTest::newRow("1:02:03") << qint64(4653) << 1 << 2 << 3 << "01:02:03";
        QTest::newRow("the longest disc") << qint64(450000) << 100 << 0 << 0 << "100:00:00";
        QTest::newRow("the most a sheet writes") << qint64(4499999) << 999 << 59 << 74 << "999:59:74";
    }
    void msf()
    {
        QFETCH(qint64, frames);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(int, frame);
        QFETCH(QString, text);
        const DiscTime::Msf msf{minutes, seconds, frame};
        QCOMPARE(DiscTime::split(frames), msf);
        QCOMPARE(DiscTime::framesOf(msf), frames);
        QCOMPARE(DiscTime::text(frames), text);
        QCOMPARE(DiscTime::parse(text), frames);
        QCOMPARE(DiscTime::packedMsf(frames), PackMsf(minutes, seconds, frame));
        QCOMPARE(DiscTime::packedTmsf(12, frames), PackTmsf(12, minutes, seconds, frame));
        // The packed forms keep the minutes in one byte, so the 999-minute row cannot be read back
        // from them. In the TMSF value the track comes ahead of the minutes, hence the 1 instead
        // of the 0.
        if (minutes < 256) {
            QCOMPARE(DiscTime::framesAt(DiscTime::packedMsf(frames), 0), frames);
            QCOMPARE(DiscTime::framesAt(DiscTime::packedTmsf(12, frames), 1), frames);
        }
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("frames"); // -1: malformed
        QTest::newRow("one digit each") << "1:2:3" << 4653;
        // Up to three digits of minutes are accepted, but at most two of seconds and of frames,
        // even where a longer part such as 001 has a value in range.
        QTest::newRow("leading zeros") << "001:02:03" << 4653;
        QTest::newRow("59 seconds") << "0:59:0" << 4425;
        QTest::newRow("74 frames") << "0:0:74" << 74;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("60 seconds") << "00:60:00" << -1;
        QTest::newRow("75 frames") << "00:00:75" << -1;
        QTest::newRow("99 seconds") << "00:99:00" << -1;
        QTest::newRow("four digits of minutes") << "1000:00:00" << -1;
        QTest::newRow("three digits of seconds") << "00:001:00" << -1;
        QTest::newRow("three digits of frames") << "00:00:001" << -1;
        QTest::newRow("minutes and seconds only") << "01:02" << -1;
        QTest::newRow("four parts") << "00:01:02:03" << -1;
        QTest::newRow("an empty part") << "00::00" << -1;
        QTest::newRow("a blank before") << " 00:00:00" << -1;
        QTest::newRow("a blank after") << "00:00:00 " << -1;
        // A number conversion such as QString::toInt() takes a sign, so the parser has to refuse
        // it itself.
        QTest::newRow("a sign") << "-1:00:00" << -1;
        QTest::newRow("a plus") << "+1:00:00" << -1;
        QTest::newRow("a fraction") << "0:1.5:00" << -1;
        QTest::newRow("a letter") << "0:0:7a" << -1;
        QTest::newRow("semicolons") << "00;00;00" << -1;
        // Unicode counts these characters as digits too, so a test by QChar::isDigit() would let
        // them through; only 0 to 9 may pass.
        QTest::newRow("full-width digits") << QString::fromUtf8("０:００:００") << -1;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٠:٠١:٠٠") << -1;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, frames);
        QCOMPARE(DiscTime::parse(text), frames);
    }
};

// No application object is needed: nothing here uses an event loop.
QTEST_APPLESS_MAIN(TestDiscTime)
#include "tst_disctime.moc"
