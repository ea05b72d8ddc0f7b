/*
 * Checks a drawn disc picture pixel by pixel, with and without its lettering. The first test looks
 * at each variant alone: size, palette, transparent corners and hole, and whether a second drawing
 * is identical. The second compares the two variants, so that red pixels are the sole difference,
 * then groups the red columns into letters to count and centre them.
 */
#include "platform/DiscIcon.h"

#include <QImage>
#include <QSet>
#include <QTest>

namespace {

// Opaque ARGB values. The whole value is looked up, so a blended or half-transparent edge pixel
// fails.
const QSet<QRgb> StandardColours{
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};
constexpr QRgb Red = 0xffff0000;

// The runs of neighbouring columns holding red pixels in rows [top, bottom]:
// one run per letter, as the letters stand apart.
QList<QPair<int, int>> LetterColumns(const QImage &image, int top, int bottom)
{
    QList<QPair<int, int>> runs;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        bool red = false;
        for (int y = top; y <= bottom; ++y)
            red = red || image.pixel(x, y) == Red;
        // A run opens at a red column that follows a clear one: red in columns 2, 3 and 5 gives
        // the runs 2-3 and 5-5.
        if (red && !inRun)
            runs.append({x, x});
        if (red)
            runs.last().second = x;
        inRun = red;
    }
    return runs;
}

} // namespace

class TestDiscIcon : public QObject
{
    Q_OBJECT

private slots:
    void isA32PixelSixteenColourDisc_data()
    {
        QTest::addColumn<bool>("lettered");
        QTest::newRow("plain") << false;
        QTest::newRow("lettered") << true;
    }
    void isA32PixelSixteenColourDisc()
    {
        QFETCH(bool, lettered);
        const QImage image = DiscIcon::Picture(lettered).toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // A fully transparent pixel shows no colour, so its colour bits are not checked.
                if (qAlpha(pixel) != 0 && !StandardColours.contains(pixel))
                    QFAIL(qPrintable(QString("pixel %1,%2 is #%3").arg(x).arg(y).arg(pixel, 8, 16)));
            }
        }
        // Round, with a hole in the middle and silver between.
        for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        // With 32 pixels a side the centre falls between 15 and 16, so four pixels surround it.
        for (const QPoint hole : {QPoint(15, 15), QPoint(16, 16), QPoint(15, 16), QPoint(16, 15)})
            QCOMPARE(qAlpha(image.pixel(hole)), 0);
        QCOMPARE(image.pixel(16, 12), 0xffc0c0c0);
        QCOMPARE(image.pixel(0, 16), 0xff808080);

        QCOMPARE(DiscIcon::Picture(lettered).toImage(), image);
        QVERIFY(DiscIcon::Icon(lettered).availableSizes().contains(QSize(32, 32)));
    }

    void letteringAddsOnlyRedWords()
    {
        const QImage plain = DiscIcon::Picture(false).toImage();
        const QImage lettered = DiscIcon::Picture(true).toImage();
        int red = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                QVERIFY(plain.pixel(x, y) != Red);
                if (lettered.pixel(x, y) == Red) {
                    ++red;
                    QVERIFY2(y < 9 || y > 22, "lettering stays off the disc's middle");
                } else {
                    QCOMPARE(lettered.pixel(x, y), plain.pixel(x, y));
                }
            }
        }
        QVERIFY(red > 0);

        // "Vantrel" across the top and "Audio" across the bottom, each centred.
        const auto top = LetterColumns(lettered, 0, 15);
        const auto bottom = LetterColumns(lettered, 16, 31);
        QCOMPARE(top.size(), 7);
        QCOMPARE(bottom.size(), 5);
        // Left margin against right margin, one pixel apart at most: columns 4 to 26 leave 4 and
        // 5, which passes.
        for (const auto &word : {top, bottom})
            QVERIFY(qAbs(word.first().first - (31 - word.last().second)) <= 1);
    }
};

QTEST_MAIN(TestDiscIcon)
#include "tst_discicon.moc"
