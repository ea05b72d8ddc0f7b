/*
 * Checks the number helpers against fixed results: numbers to text and text to numbers through
 * data tables, then byte packing and 32-bit arithmetic by direct compares. Qt Test pairs a table
 * function ending in _data with the test of the same name and runs that test once per row. The
 * tests share no state, so their order does not matter.
 */
#include "platform/Numbers.h"

#include <QTest>

#include <limits>

using namespace Numbers;

class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    void twoDigits_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit") << qint64(7) << "07";
        QTest::newRow("zero") << qint64(0) << "00";
        QTest::newRow("two digits") << qint64(12) << "12";
        QTest::newRow("three digits keep the last two") << qint64(123) << "23";
        QTest::newRow("sixty") << qint64(60) << "60";
    }
    void twoDigits()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(TwoDigits(n), expected);
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("bracket after digits") << "05]" << 5.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blanks") << "   " << 0.0;
        QTest::newRow("whole") << "3000" << 3000.0;
        QTest::newRow("leading blanks") << "  42abc" << 42.0;
        QTest::newRow("sign and fraction") << "-12.5px" << -12.5;
        QTest::newRow("no number") << "abc12" << 0.0;
        QTest::newRow("lone sign") << "-x" << 0.0;
        QTest::newRow("trailing dot") << "7." << 7.0;
        // QChar::isDigit accepts these characters, so a parser built on it would give 30; 0 is
        // expected.
        QTest::newRow("full-width digits are not a number") << QString::fromUtf8("３０") << 0.0;
        // Four hundred nines exceed the largest double, about 1.8e308, so infinity must come out.
        QTest::newRow("too large") << QString(400, u'9') << std::numeric_limits<double>::infinity();
        QTest::newRow("too large, negative") << u'-' + QString(400, u'9') << -std::numeric_limits<double>::infinity();
        // 1e-401 lies below the smallest positive double, about 4.9e-324, and must become 0.
        QTest::newRow("too small") << QStringLiteral("0.") + QString(400, u'0') + u'1' << 0.0;
        QTest::newRow("fraction only") << ".25" << 0.25;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(LeadingNumber(text), expected);
    }

    void packedValues()
    {
        const qint32 tmsf = PackTmsf(12, 3, 7, 74);
        QCOMPARE(ByteOf(tmsf, 0), 12);
        QCOMPARE(ByteOf(tmsf, 1), 3);
        QCOMPARE(ByteOf(tmsf, 2), 7);
        QCOMPARE(ByteOf(tmsf, 3), 74);
        // Shifts bind tighter than the bitwise or: 4 + 23 * 256 + 10 * 65536 = 661252.
        QCOMPARE(PackMsf(4, 23, 10), 4 | 23 << 8 | 10 << 16);
        // The end of track 5, 4:23.10 long, is the MSF moved above the track byte.
        QCOMPARE(TrackEnd(5, PackMsf(4, 23, 10)), PackTmsf(5, 4, 23, 10));
        // The top byte must not come back sign-extended as -1.
        QCOMPARE(ByteOf(-1, 3), 255);
    }

    void arithmeticWraps()
    {
        constexpr qint32 max = std::numeric_limits<qint32>::max();
        QCOMPARE(WrapAdd(max, 1), std::numeric_limits<qint32>::min());
        // A millisecond length of 8,388,608 or more leaves the range when moved a byte up.
        QCOMPARE(WrapMul(8388608, 256), std::numeric_limits<qint32>::min());
        // 8388608 * 256 is 2^31, which wraps to the minimum; track 1 then fills the empty low
        // byte.
        QCOMPARE(TrackEnd(1, 8388608), std::numeric_limits<qint32>::min() + 1);
        QCOMPARE(TrackEnd(0, 180000), 180000 * 256);
        // As a play range's end it stops at the furthest end instead.
        QCOMPARE(PlayRangeEnd(0, 8388608), std::numeric_limits<qint32>::max());
        // The largest length that still fits: 2147483392 + 3 stays below the maximum of
        // 2147483647.
        QCOMPARE(PlayRangeEnd(3, 8388607), 8388607 * 256 + 3);
        QCOMPARE(PlayRangeEnd(5, PackMsf(4, 23, 10)), TrackEnd(5, PackMsf(4, 23, 10)));
    }
};

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
