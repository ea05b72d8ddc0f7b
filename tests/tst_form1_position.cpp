/*
 * Runs the panel against settings files that store its place in twips and checks where it opens.
 * main describes two side-by-side screens to Qt's offscreen platform before the application object
 * exists, and initTestCase confirms that Qt took them over. Each data row then writes a settings
 * file, loads a Form1 from it, compares the position, and shuts the panel down to see what is
 * written back. The rows share one settings path, so a row begins by overwriting what the previous
 * one left.
 */
#include "ScriptedControl.h"
#include "ScriptedDialog.h"
#include "TestEnvironment.h"
#include "panel/Form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

// Where the panel opens for the place the settings file gives, the screens
// being what they are.
class TestForm1Position : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    // A pixel is 15 twips here, so 100 px is stored as "1500".
    static QByteArray Twips(int pixels) { return QByteArray::number(pixels * 15); }

private slots:
    // If a check here fails, Qt Test skips the rows, whose expected values hold just for these two
    // screens.
    void initTestCase()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens[0]->availableGeometry(), QRect(0, 0, 800, 600));
        QCOMPARE(screens[1]->availableGeometry(), QRect(800, 0, 1280, 1024));
    }

    // The panel is 435 x 132 px; the screens are 800 x 600 and, to its right, 1280 x 1024.
    void savedPlace_data()
    {
        QTest::addColumn<QByteArray>("left"); // twips, as stored
        QTest::addColumn<QByteArray>("top");
        QTest::addColumn<bool>("kept"); // else the first run's place
        // The numbers are the panel's top left corner in pixels. A place is kept when at least 32
        // x 32 px of the panel lie on a single screen: at x = 32 - 435 = -403 the right edge
        // reaches 32 and the place stands, one pixel further left and it is refused.
        const QList<std::tuple<const char *, int, int, bool>> pixels{
            {"on the first screen", 100, 100, true},
            {"on the second screen", 1500, 800, true},
            {"32 px on, at the left", 32 - 435, 100, true},
            {"31 px on, at the left", 31 - 435, 100, false},
            {"32 px on, at the top", 100, 32 - 132, true},
            {"31 px on, at the top", 100, 31 - 132, false},
            {"32 px on, at the right", 2080 - 32, 100, true},
            {"31 px on, at the right", 2080 - 31, 100, false},
            {"32 px on, at the bottom", 1500, 1024 - 32, true},
            {"31 px on, at the bottom", 1500, 1024 - 31, false},
            {"32 px square in a corner", 2080 - 32, 1024 - 32, true},
            {"in the gap below the first screen", 100, 700, false},
            {"across both screens, 32 px square on neither", 800 - 435 + 20, 600 - 10, false},
            {"far right", 10000, 100, false},
            {"far below", 100, 10000, false},
            {"far left", -10000, 100, false},
            {"far above", 100, -10000, false},
            // 65636 px would wrap round to 100, on the screen, in X11's 16 bits.
            {"wrapping round onto the screen", 65536 + 100, 65536 + 100, false},
        };
        for (const auto &[name, x, y, kept] : pixels)
            QTest::newRow(name) << Twips(x) << Twips(y) << kept;
        // 6666667 px, which X11 would wrap round to -18005.
        QTest::newRow("huge") << QByteArray("99999999") << QByteArray("99999999") << false;
        QTest::newRow("huge, negative") << QByteArray("-99999999") << QByteArray("-99999999") << false;
        QTest::newRow("past the range of any number")
            << "1" + QByteArray(400, '0') << "-1" + QByteArray(400, '0') << false;
    }
    void savedPlace()
    {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, top);
        QFETCH(bool, kept);
        const QString path = environment.SettingsFile();
        // The comment line, the capital in Top and the Dir entry are there to show, further down,
        // what a rewrite leaves alone and what it changes.
        const QByteArray stored = "; mine\n[setting]\nTop=" + top + "\nLeft=" + left + "\nDir=/music/\n";
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(stored) == stored.size());
        file.close();

        Form1 form(new ScriptedControl, new ScriptedDialog);
        QVERIFY(form.Form_Load());
        const QPoint expected = kept ? QPoint(left.toInt() / 15, top.toInt() / 15) : QPoint(200, 200);
        QCOMPARE(form.pos(), expected);
        QCOMPARE(form.dlg->InitDir, "/music/");
        // Only the shut-down writes the place, where the panel then is.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        file.close();
        // The shut-down stores the place in use, not the one read: after a refused place both
        // entries become 200 * 15 = 3000. The key Top comes back as top, while the comment, the
        // order and Dir stay.
        form.power_Click();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 "; mine\n[setting]\ntop=" + Twips(expected.y()) + "\nLeft=" + Twips(expected.x()) + "\nDir=/music/\n");
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    const QString config = folder.filePath("screens.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "first", "x": 0, "y": 0, "width": 800, "height": 600},
                                      {"name": "second", "x": 800, "y": 0, "width": 1280, "height": 1024}]})")
               < 0)
        return 1;
    file.close();
    // Qt reads this variable while QApplication is constructed, so it must be set, and the file
    // complete and closed, before that. folder has to live on in main, since its destructor
    // removes the file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestForm1Position test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_form1_position.moc"
