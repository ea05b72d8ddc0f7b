/*
 * Checks what a call of the panel's refresh makes of a scripted device: the time, length, mode and
 * title texts, the sixteen track cells, the mute button and the play range set on the control. The
 * table-driven test sets up device and texts by hand, calls mm_StatusUpdate once and compares. The
 * tests after it cover what a single row can't, such as two refreshes in a row, painting and the
 * control's signal. One refresh hands its track to the next through the text of Text1, so the text
 * a test puts there decides which track the next call works from.
 */
#include "ScriptedControl.h"
#include "ScriptedDialog.h"
#include "TestEnvironment.h"
#include "panel/Form1.h"
#include "panel/PanelColours.h"
#include "platform/Numbers.h"

#include <QPushButton>
#include <QTest>

#include <limits>

using namespace Numbers;

// The twice-a-second refresh, figure by figure, against a scripted device.
class TestForm1Refresh : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    // mm stands before form because members are initialised in that order and form takes the
    // pointer.
    struct Panel {
        ScriptedControl *mm = new ScriptedControl;
        Form1 form{mm, new ScriptedDialog};
    };

    // Cells count from 1, so 0 can mean that none is lit. The lowest lit cell wins, which lets a
    // caller notice an earlier cell that was not put out.
    static int CurrentCell(const Form1 &form)
    {
        for (int i = 1; i <= 16; ++i)
            if (form.no[i]->BackgroundColour() == PanelColours::CellCurrent)
                return i;
        return 0;
    }
    // The current cell has a colour of its own and is not counted: with track 12 of 14 showing,
    // the result is 13.
    static int AvailableCells(const Form1 &form)
    {
        int n = 0;
        for (int i = 1; i <= 16; ++i)
            n += form.no[i]->BackgroundColour() == PanelColours::CellAvailable;
        return n;
    }

    // The names of the panel's controls that painted since it was made.
    class PaintCounter : public QObject
    {
    public:
        // The filter goes on the children that exist now, at any depth, and not on the window
        // itself. Paints from before this point are not seen, so a counter belongs after the
        // window has settled.
        explicit PaintCounter(QWidget &window)
        {
            for (QWidget *w : window.findChildren<QWidget *>())
                w->installEventFilter(this);
        }
        QStringList names() const { return painted; }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && !painted.contains(watched->objectName()))
                painted.append(watched->objectName());
            // Returning false lets the event go on to the widget, which still has to paint.
            return false;
        }

    private:
        QStringList painted;
    };

private slots:
    // The first seven columns set the scene and the last seven give the result. refresh fetches
    // the former by name; QTEST looks up the latter itself.
    void refresh_data()
    {
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<qint32>("position");
        QTest::addColumn<qint32>("trackLength"); // of the track Text1 shows
        QTest::addColumn<QString>("textBefore");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("mmlen");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("currentCell");
        QTest::addColumn<int>("availableCells");
        QTest::addColumn<bool>("muteEnabled");

        const QString cd = QStringLiteral("CDAudio"), wave = QStringLiteral("WaveAudio");
        const QString normal = QStringLiteral("VantrelAudio 1.10");
        QTest::newRow("first refresh after start-up")
            << cd << 525 << 5 << PackTmsf(1, 0, 0, 0) << 0 << "" << false << "[01] 00:00"
            << "ReMein 00:00"
            << "Mode  Stop" << normal << 0 << 0 << true;
        // Text1 already names track 12, so that track's length is shown, in full at 4:23 with no
        // deduction for the 3:07 played. Of the 14 cells in use one is current, which leaves 13.
        QTest::newRow("cd track 12 at 3:07")
            << cd << 526 << 14 << PackTmsf(12, 3, 7, 40) << PackMsf(4, 23, 10) << "[12] 03:06" << false << "[12] 03:07"
            << "ReMein 04:23"
            << "Mode  Play" << normal << 12 << 13 << true;
        // There are sixteen cells for 20 tracks: track 17 lights none as current, and the sixteen
        // count as available.
        QTest::newRow("current track above 16")
            << cd << 526 << 20 << PackTmsf(17, 0, 5, 0) << PackMsf(1, 0, 0) << "[17] 00:04" << false << "[17] 00:05"
            << "ReMein 01:00"
            << "Mode  Play" << normal << 0 << 16 << true;
        // This row and the next two pin the rounding of half seconds to the even neighbour: 59.5
        // gives 60, 60.5 gives 60 and 61.5 gives 62.
        QTest::newRow("file at 59.5 s") << wave << 526 << 1 << 59500 << 180000 << "" << false << "     01:00"
                                        << "ReMein 03:00"
                                        << "Mode  Play" << normal << 0 << 0 << false;
        QTest::newRow("file at 60.5 s") << wave << 526 << 1 << 60500 << 180000 << "" << false << "     01:00"
                                        << "ReMein 03:00"
                                        << "Mode  Play" << normal << 0 << 0 << false;
        QTest::newRow("file at 61.5 s") << wave << 526 << 1 << 61500 << 180000 << "" << false << "     01:02"
                                        << "ReMein 03:00"
                                        << "Mode  Play" << normal << 0 << 0 << false;
        // Whole hours drop out: 3600 s shows as 00:00, and 4000 s, which is 66:40, as 06:40.
        QTest::newRow("file at one hour") << wave << 529 << 1 << 3600000 << 4000000 << "" << false << "     00:00"
                                          << "ReMein 06:40"
                                          << "Mode  Pause" << normal << 0 << 0 << false;
        QTest::newRow("seeking leaves the mode")
            << cd << 528 << 5 << PackTmsf(2, 0, 1, 0) << PackMsf(3, 0, 0) << "[02] 00:00" << false << "[02] 00:01"
            << "ReMein 03:00"
            << "Mode" << normal << 2 << 4 << true;
        QTest::newRow("no device") << QString() << 524 << 0 << 0 << 0 << "" << false << "     00:00"
                                   << "ReMein 00:00"
                                   << "Mode" << normal << 0 << 0 << false;
        QTest::newRow("tray open") << cd << 530 << 0 << 0 << 0 << "" << false << "[00] 00:00"
                                   << "ReMein 00:00"
                                   << "Mode  Open" << normal << 0 << 0 << true;
        // The title of a minimised window is the name, a space and the text of Text1, whose five
        // blanks stand where a disc track has its number.
        QTest::newRow("minimised with a wav") << wave << 526 << 1 << 3000 << 180000 << "" << true << "     00:03"
                                              << "ReMein 03:00"
                                              << "Mode  Play"
                                              << "VantrelAudio      00:03" << 0 << 0 << false;
        QTest::newRow("minimised with the disc")
            << cd << 526 << 5 << PackTmsf(5, 1, 23, 0) << PackMsf(2, 0, 0) << "[05] 01:22" << true << "[05] 01:23"
            << "ReMein 02:00"
            << "Mode  Play"
            << "VantrelAudio [05] 01:23" << 5 << 4 << true;
        QTest::newRow("avi enables mute")
            << QStringLiteral("AVIVideo") << 525 << 1 << 0 << 2000 << "" << false << "     00:00"
            << "ReMein 00:02"
            << "Mode  Stop" << normal << 0 << 0 << true;
        // 8388608 * 256 is 2^31, one more than a qint32 holds, so the end of the play range can't
        // be the plain sum. The length shown is 8389 s after rounding, or 139:49, less two whole
        // hours.
        QTest::newRow("length beyond the packed range")
            << wave << 525 << 1 << 0 << 8388608 << "" << false << "     00:00"
            << "ReMein 19:49"
            << "Mode  Stop" << normal << 0 << 0 << false;
    }

    void refresh()
    {
        QFETCH(QString, deviceType);
        QFETCH(int, mode);
        QFETCH(int, tracks);
        QFETCH(qint32, position);
        QFETCH(qint32, trackLength);
        QFETCH(QString, textBefore);
        QFETCH(bool, minimised);

        Panel p;
        p.mm->setDeviceType(deviceType);
        p.mm->mode = mode;
        p.mm->tracks = tracks;
        p.mm->position = position;
        // mid(1, 3) takes "12]" out of "[12] 03:06", which reads as 12; an empty text reads as 0.
        // The length must be filed under this number, since the refresh asks for the track Text1
        // named before the call.
        const auto shown = qint32(LeadingNumber(textBefore.mid(1, 3)));
        p.mm->trackLengths[shown] = trackLength;
        p.form.Text1->setText(textBefore);
        // A known text makes it visible when the refresh leaves Mode alone, as it does for modes
        // 524 and 528.
        p.form.Mode->setText(QStringLiteral("Mode"));
        if (minimised)
            p.form.setWindowState(Qt::WindowMinimized);

        p.form.mm_StatusUpdate();

        QTEST(p.form.Text1->text(), "text1");
        QTEST(p.form.mmlen->text(), "mmlen");
        QTEST(p.form.Mode->text(), "modeText");
        QTEST(p.form.windowTitle(), "caption");
        QTEST(CurrentCell(p.form), "currentCell");
        QTEST(AvailableCells(p.form), "availableCells");
        QTEST(p.form.Com_Mute->isEnabled(), "muteEnabled");
        // The range is preset to the track Text1 showed.
        QCOMPARE(p.mm->From(), shown);
        QCOMPARE(p.mm->Track(), shown);
        QCOMPARE(p.mm->To(), PlayRangeEnd(shown, p.mm->TrackLength()));
        // Guards against a sum that overflowed to a negative number, which would put the end of
        // the range before its start.
        QVERIFY(p.mm->To() >= p.mm->From());
        QCOMPARE(p.mm->TimeFormat(), deviceType == QLatin1String("CDAudio") ? 10 : 0);
    }

    // The refresh keeps no state of its own: the track it works from is the one
    // the previous refresh wrote, so cell 12 lights one refresh after track 12 shows.
    void currentCellFollowsOneRefreshLater()
    {
        Panel p;
        p.mm->setDeviceType(QStringLiteral("CDAudio"));
        p.mm->mode = MediaControl::ModePlaying;
        p.mm->tracks = 14;
        p.mm->trackLengths[12] = PackMsf(4, 0, 0);
        p.mm->position = PackTmsf(12, 3, 7, 0);
        p.form.Text1->setText(QString());
        p.form.no[3]->setBackgroundColour(PanelColours::CellCurrent);

        // Text1 was empty, so this call works with track 0, for which no length is filed, and
        // writes 12 for the next call to read.
        p.form.mm_StatusUpdate();
        QCOMPARE(p.form.Text1->text(), QStringLiteral("[12] 03:07"));
        QCOMPARE(p.form.mmlen->text(), QStringLiteral("ReMein 00:00"));
        QCOMPARE(CurrentCell(p.form), 3); // t was 0: nothing relit yet

        p.form.mm_StatusUpdate();
        QCOMPARE(p.form.mmlen->text(), QStringLiteral("ReMein 04:00"));
        // CurrentCell returns the lowest lit cell, so 12 also means that cell 3 has gone out.
        QCOMPARE(CurrentCell(p.form), 12);
        QCOMPARE(AvailableCells(p.form), 13);
    }

    // Packed arithmetic out of the 32-bit range wraps; the refresh carries on.
    void hugeLengthOnTheDiscDoesNotStopTheRefresh()
    {
        Panel p;
        p.mm->setDeviceType(QStringLiteral("CDAudio"));
        p.mm->mode = MediaControl::ModePlaying;
        p.mm->tracks = 3;
        // The bytes from the lowest up are 255, 255, 255 and 127. Minutes and seconds come from
        // the two lowest and show their last two digits, hence 55:55, while the end of the range
        // stops at the largest qint32.
        p.mm->trackLengths[2] = 0x7FFFFFFF;
        p.form.Text1->setText(QStringLiteral("[02] 00:00"));
        p.mm->position = PackTmsf(2, 0, 1, 0);
        p.form.mm_StatusUpdate();
        QCOMPARE(p.mm->To(), std::numeric_limits<qint32>::max());
        QCOMPARE(p.form.mmlen->text(), QStringLiteral("ReMein 55:55"));
        QCOMPARE(p.form.Text1->text(), QStringLiteral("[02] 00:01"));
    }

    // A text too long for its field shows from its first character, as the shorter text that starts it does.
    void longTextsShowTheirStart()
    {
        Panel p;
        p.form.show();
        p.mm->mode = MediaControl::ModePaused;
        p.form.mm_StatusUpdate();
        QCOMPARE(p.form.Mode->text(), QStringLiteral("Mode  Pause"));
        const QImage whole = p.form.Mode->grab().toImage();
        p.form.Mode->setText(QStringLiteral("Mode"));
        const QImage start = p.form.Mode->grab().toImage();
        // The strip as wide as the word "Mode" must match pixel for pixel; the last check makes
        // sure that the longer text did paint something more.
        const QRect word(0, 0, p.form.Mode->fontMetrics().horizontalAdvance(QStringLiteral("Mode")), whole.height());
        QVERIFY(whole.copy(word) == start.copy(word));
        QVERIFY(whole != start);
    }

    // Colours wait for one queued call; a field gone meanwhile is left out of it.
    void colourOfAFieldThatGoesBeforeItIsApplied()
    {
        auto *gone = new LcdField(PanelColours::FieldText, Qt::AlignLeft, nullptr);
        LcdField stays(PanelColours::FieldText, Qt::AlignLeft, nullptr);
        gone->setBackgroundColour(PanelColours::CellCurrent);
        stays.setBackgroundColour(PanelColours::CellCurrent);
        delete gone;
        // The call that applies the colours is still pending when gone is deleted, and runs here.
        QCoreApplication::processEvents();
        QCOMPARE(stays.palette().color(QPalette::Inactive, QPalette::Base), PanelColours::CellCurrent);
    }

    // Twice a second for as long as the program runs: a refresh that changes nothing paints nothing.
    void refreshRepaintsOnlyWhatChanged()
    {
        Panel p;
        p.mm->mode = MediaControl::ModeStopped;
        p.mm->tracks = 5;
        p.mm->setDeviceType(QStringLiteral("CDAudio"));
        p.mm->position = PackTmsf(2, 0, 3, 0);
        p.mm->trackLengths[2] = PackMsf(4, 5, 6);
        p.form.show();
        // A window that is not exposed gets no paint events, and a count of nothing would then
        // prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&p.form));
        // Colours and repaints are posted events that may post others.
        auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        p.form.mm_StatusUpdate();
        p.form.mm_StatusUpdate(); // the current cell follows one refresh later
        settle();
        PaintCounter steady(p.form);
        p.form.mm_StatusUpdate();
        settle();
        QCOMPARE(steady.names().join(" "), QString());

        // A new time repaints where the time stands, not the controls far from it.
        PaintCounter moved(p.form);
        // One second more changes the time text, while the track, its length and the mode stay as
        // they were.
        p.mm->position = PackTmsf(2, 0, 4, 0);
        p.form.mm_StatusUpdate();
        settle();
        QVERIFY(moved.names().contains(QStringLiteral("Text1")));
        for (const char *far : {"power", "comCD", "comAVI", "Command3", "Command1", "Com_Mute", "Com_Vol", "Command2",
                                "cdaudio", "mute", "avi", "midi", "wav", "mmfile", "Mode", "mm", "no16"})
            QVERIFY2(!moved.names().contains(QLatin1String(far)), far);
    }

    void updatesComeFromTheControl()
    {
        Panel p;
        QVERIFY(p.form.Form_Load());
        QCOMPARE(p.mm->UpdateInterval(), 500);
        // Emitting the signal by hand spares the test the 500 ms between updates.
        emit p.mm->StatusUpdate();
        QCOMPARE(p.form.windowTitle(), QStringLiteral("VantrelAudio 1.10"));
    }
};

QTEST_MAIN(TestForm1Refresh)
#include "tst_form1_refresh.moc"
