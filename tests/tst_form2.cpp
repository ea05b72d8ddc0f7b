/*
 * Drives the track list window with mouse events over a scripted device and checks what reaches
 * the device. Clicking an entry switches the device to the disc, sets the range of that track and
 * shows its name and length; a double click also starts playing. The control mm is shared by the
 * tests and put back by init, whereas each test builds its own window. AddTrack has to supply the
 * entries, and the window has to be exposed, before a click. The two ways to close differ: the
 * menu entry hides the window, the close box destroys it.
 */
#include "ScriptedControl.h"
#include "platform/DiscIcon.h"
#include "platform/Numbers.h"
#include "tracklist/Form2.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <limits>

using Numbers::PackMsf;
using Numbers::PackTmsf;

namespace {

void ClickEntry(Form2 &form, int row, bool twice = false)
{
    // The list takes mouse events on its viewport, and visualItemRect answers in the viewport's
    // coordinates.
    QWidget *viewport = form.List1->viewport();
    const QPoint centre = form.List1->visualItemRect(form.List1->item(row)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
    // The second press of a double click arrives as the double click itself.
    if (twice) {
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre);
    }
}

} // namespace

class TestForm2 : public QObject
{
    Q_OBJECT

private:
    ScriptedControl mm;

private slots:
    // Runs before each data row as well. It leaves a wave file open, so that the change to the
    // disc is something the click has to bring about.
    void init()
    {
        mm.trackLengths.clear();
        mm.setFileName("/music/tone.wav");
        mm.setDeviceType("WaveAudio");
        mm.setTimeFormat(MediaControl::FormatMilliseconds);
        mm.setFrom(0);
        mm.setTo(0);
        mm.setTrack(0);
        mm.mode = MediaControl::ModeStopped;
    }

    void windowAsLaidOut()
    {
        Form2 form(&mm, nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString::fromUtf8("CD 選曲 Window"));
        const Qt::WindowFlags flags = form.windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.windowIcon().pixmap(32).toImage(), DiscIcon::Picture(false).toImage());

        // The client area is 2130 x 2610 twips under the menu bar.
        QWidget *client = form.centralWidget();
        // 2130 / 15 is 142 and 2610 / 15 is 174; the menu bar's height comes on top of that.
        QCOMPARE(client->size(), QSize(142, 174));
        QVERIFY(client->y() >= form.menuBar()->geometry().bottom());
        // bottom() is the last pixel row inside the rectangle, so one more gives the height.
        QCOMPARE(form.height(), client->geometry().bottom() + 1);

        QCOMPARE(form.List1->geometry(), QRect(0, 0, 141, 148));
        QCOMPARE(form.List1->toolTip(), QString::fromUtf8("トラックリスト"));
        QCOMPARE(form.song->geometry(), QRect(0, 157, 142, 17));
        QCOMPARE(form.song->alignment(), Qt::AlignCenter);
        QCOMPARE(form.song->text(), "");
        QCOMPARE(form.menuBar()->actions(), QList<QAction *>{form.m_Close});
        QCOMPARE(form.m_Close->text(), QString::fromUtf8("閉じる"));
        // With no menu below it, the action fires straight from the bar.
        QVERIFY(!form.m_Close->menu());
        QCOMPARE(form.focusWidget(), form.List1);
    }

    void entryClickSelectsTheTrack_data()
    {
        QTest::addColumn<int>("track");
        QTest::addColumn<qint32>("length");
        QTest::addColumn<qint32>("to");
        QTest::addColumn<QString>("song");
        QTest::newRow("track 5, 4:23") << 5 << PackMsf(4, 23, 10) << PackTmsf(5, 4, 23, 10) << "Track05  04:23";
        QTest::newRow("track 12, an hour") << 12 << PackMsf(59, 59, 74) << PackTmsf(12, 59, 59, 74) << "Track12  59:59";
        // Nothing is filed for a length of 0, and the range ends where it starts, at 7 + 0 * 256.
        QTest::newRow("a track the device does not have") << 7 << 0 << 7 << "Track07  00:00";
        // With a file device open the bytes of its millisecond length show.
        QTest::newRow("file length in ms") << 3 << 180000 << 3 + 180000 * 256 << "Track03  32:91";
        // 2 h 20 min: the range runs to the end instead of ending before it starts.
        QTest::newRow("a file of over 2 h 19 min")
            << 1 << 8400000 << std::numeric_limits<qint32>::max() << "Track01  28:44";
    }
    void entryClickSelectsTheTrack()
    {
        QFETCH(int, track);
        QFETCH(qint32, length);
        QFETCH(QString, song);
        if (length != 0)
            mm.trackLengths[track] = length;
        // Paused, any verb would show: a click only chooses.
        mm.mode = MediaControl::ModePaused;
        Form2 form(&mm, nullptr);
        for (int i = 1; i <= 12; ++i)
            form.AddTrack(i);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Entries were added from 1 up, so track 5 stands in row 4.
        ClickEntry(form, track - 1);
        QCOMPARE(mm.FileName(), "");
        QCOMPARE(mm.DeviceType(), "CDAudio");
        QCOMPARE(mm.TimeFormat(), int(MediaControl::FormatMilliseconds));
        QCOMPARE(mm.From(), track);
        QCOMPARE(mm.Track(), track);
        QTEST(mm.To(), "to");
        QCOMPARE(mm.Mode(), int(MediaControl::ModePaused));
        QCOMPARE(form.song->text(), song);
    }

    void listFilledTwiceSelectsByEntryText()
    {
        mm.trackLengths[3] = PackMsf(2, 5, 0);
        Form2 form(&mm, nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 1; i <= 10; ++i)
                form.AddTrack(i);
        }
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.List1->count(), 20);
        QCOMPARE(form.List1->item(19)->text(), "Track10");
        // Rows 2 and 12 both read Track03. Taking the track from the row number would give 13 for
        // the second.
        for (int row : {2, 12}) {
            // Clearing From keeps the second click from passing on the value the first one left.
            mm.setFrom(0);
            ClickEntry(form, row);
            QCOMPARE(mm.From(), 3);
            QCOMPARE(mm.To(), PackTmsf(3, 2, 5, 0));
            QCOMPARE(form.song->text(), "Track03  02:05");
        }
    }

    void doubleClickPlaysTheTrack()
    {
        mm.trackLengths[2] = PackMsf(3, 0, 0);
        Form2 form(&mm, nullptr);
        for (int i = 1; i <= 4; ++i)
            form.AddTrack(i);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ClickEntry(form, 1, true);
        QCOMPARE(mm.Mode(), int(MediaControl::ModePlaying));
        QCOMPARE(mm.From(), 2);
        QCOMPARE(mm.To(), PackTmsf(2, 3, 0, 0));
        QCOMPARE(mm.DeviceType(), "CDAudio");
        QCOMPARE(form.song->text(), "Track02  03:00");
    }

    // The disc's own names show as the entries' tooltips; the entries keep their text.
    void entryTooltipsNameTheTracks()
    {
        // The four tracks cover title alone, neither name, both, and performer alone. A missing
        // title is replaced by the track number; a missing performer adds no line.
        mm.trackTitles = {{1, "First Song"}, {3, "Third"}};
        mm.trackPerformers = {{3, "Singer"}, {4, "Band"}};
        Form2 form(&mm, nullptr);
        for (int i = 1; i <= 4; ++i)
            form.AddTrack(i);
        const QStringList tips{"First Song", "Track 02", "Third\nSinger", "Track 04\nBand"};
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(form.List1->item(row)->toolTip(), tips[row]);
            QCOMPARE(form.List1->item(row)->text(), "Track" + Numbers::TwoDigits(row + 1));
        }
        // init leaves these two maps alone, so they are emptied here for the tests that follow.
        mm.trackTitles.clear();
        mm.trackPerformers.clear();
    }

    void closeMenuHidesAndKeepsEverything()
    {
        mm.trackLengths[1] = PackMsf(1, 2, 3);
        QPointer<Form2> form = new Form2(&mm, nullptr);
        form->AddTrack(1);
        form->AddTrack(2);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        ClickEntry(*form, 0);
        form->m_Close->trigger();
        // The event loop gets a turn, so that a deletion posted by the action would show in the
        // pointer check that follows.
        QTest::qWait(0);
        QVERIFY(form);
        QVERIFY(form->isHidden());
        // The hidden window still takes entries: the two from before and this one make the three
        // counted below.
        form->AddTrack(3);
        form->show();
        QCOMPARE(form->List1->count(), 3);
        QCOMPARE(form->song->text(), "Track01  01:02");
        delete form;
    }

    void closeBoxDestroysIt()
    {
        QWidget owner;
        QPointer<Form2> form = new Form2(&mm, &owner);
        form->AddTrack(1);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(form->isWindow());
        QVERIFY(form->close());
        // The deletion may come after close() has returned, so the check polls until the QPointer
        // turns null.
        QTRY_VERIFY(form.isNull());
    }
};

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
