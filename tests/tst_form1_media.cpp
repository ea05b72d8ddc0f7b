#include "AudioCapture.h"
#include "OpenWait.h"
#include "PanelCells.h"
#include "ScriptedDialog.h"
#include "TestEnvironment.h"
#include "TestMedia.h"
#include "panel/Form1.h"
#include "panel/PanelColours.h"
#include "platform/Numbers.h"
#include "platform/desktop/DesktopLink.h"
#include "platform/device/DeviceControl.h"
#include "platform/disc/DiscTime.h"
#include "tracklist/Form2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

using namespace Numbers;
using namespace PanelCells;
using namespace PanelColours;

// The panel driving the real device control over generated media.
class TestForm1Media : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    QDir media{environment.MediaDir()};

    struct Panel {
        AudioCapture capture;
        DeviceControl *mm = new DeviceControl(DeviceEngine::Hold::Released);
        ScriptedDialog *dlg = new ScriptedDialog;
        Form1 form{mm, dlg};
        // The disc is read from the moment the control is made.
        QSignalSpy discRead{mm, &MediaControl::DiscChanged};

        Panel()
        {
            capture.attach(*mm);
            form.show();
        }
        // Started up, and the disc read as the panel's first moments read it.
        bool Load() { return form.Form_Load() && DiscRead(); }
        // Started up with the refresh left to the test, which runs it once the device is where it checks.
        // The timer stops before the wait for the disc, so no tick can come while a slow machine reads it.
        bool LoadRefreshingByHand()
        {
            const bool loaded = form.Form_Load();
            mm->setUpdateInterval(0);
            return loaded && DiscRead();
        }
        bool DiscRead() { return !discRead.isEmpty() || discRead.wait(20000); }
        void Press(const char *button) { mm->findChild<QToolButton *>(QLatin1String(button))->click(); }
    };

    void UseDisc(const QString &cue) { qputenv("VANTREL_CD_DEVICE", QFile::encodeName(media.filePath(cue))); }

    // The bytes of track `n` of a disc image of audio tracks only.
    QByteArray TrackBytes(const QString &base, const QList<int> &frames, int n)
    {
        QFile bin(media.filePath(base + ".bin"));
        if (!bin.open(QIODevice::ReadOnly))
            return {};
        qint64 start = 0;
        for (int i = 0; i < n - 1; ++i)
            start += frames[i];
        bin.seek(start * DiscTime::SectorBytes);
        return bin.read(qint64(frames[n - 1]) * DiscTime::SectorBytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestMedia::WriteStandardSet(media.path()));
        QVERIFY(media.mkpath("with spaces"));
        QVERIFY(QFile::copy(media.filePath("tone.wav"), media.filePath("with spaces/日本語 トーン.wav")));
        QVERIFY(TestMedia::WriteGarbage(media.filePath("broken.wav")));
        // A WAVE whose format code (0x7777) no decoder knows.
        QVERIFY(TestMedia::WriteWav(media.filePath("unknown codec.wav"), 1000));
        QFile unknown(media.filePath("unknown codec.wav"));
        QVERIFY(unknown.open(QIODevice::ReadWrite) && unknown.seek(20) && unknown.write("\x77\x77", 2) == 2);
    }

    void startUpLightsTheDiscsCells_data()
    {
        QTest::addColumn<QString>("cue");
        QTest::addColumn<int>("lit");
        QTest::newRow("5 tracks") << "disc5.cue" << 5;
        QTest::newRow("20 tracks") << "disc20.cue" << 16;
        QTest::newRow("no disc") << "missing.cue" << 0;
    }
    void startUpLightsTheDiscsCells()
    {
        QFETCH(QString, cue);
        QFETCH(int, lit);
        UseDisc(cue);
        Panel p;
        QVERIFY(p.LoadRefreshingByHand());
        QCOMPARE(CellColours(p.form), Cells(lit));
        QCOMPARE(p.form.Text1->text(), QString());
    }

    void cellClickPlaysThatTrackToItsEnd()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.LoadRefreshingByHand());
        QTest::mouseClick(p.form.no[2], Qt::LeftButton);
        p.form.mm_StatusUpdate();
        QCOMPARE(p.form.Text1->text(), QStringLiteral("[02] 00:00"));
        p.form.mm_StatusUpdate(); // reads track 2 back from Text1
        QCOMPARE(p.form.no[2]->BackgroundColour(), CellCurrent);
        QCOMPARE(p.form.no[1]->BackgroundColour(), CellAvailable);
        QCOMPARE(p.form.mmlen->text(), QStringLiteral("ReMein 00:03")); // 3 s and 10 frames
        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModePlaying), 10000);
        p.form.mm_StatusUpdate();
        QCOMPARE(p.form.Mode->text(), QStringLiteral("Mode  Play"));

        // Under way, the field shows the second the device stands in.
        QTRY_VERIFY_WITH_TIMEOUT(ByteOf(p.mm->Position(), 2) >= 1, 10000);
        const auto shown = [](qint32 tmsf) { return QStringLiteral("[02] 00:0%1").arg(ByteOf(tmsf, 2)); };
        const qint32 before = p.mm->Position();
        p.form.mm_StatusUpdate();
        const qint32 after = p.mm->Position();
        QVERIFY2(p.form.Text1->text() == shown(before) || p.form.Text1->text() == shown(after),
                 qPrintable(p.form.Text1->text()));

        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModeStopped), 10000);
        p.form.mm_StatusUpdate();
        QCOMPARE(p.form.Mode->text(), QStringLiteral("Mode  Stop"));
        QCOMPARE(p.form.Text1->text(), QStringLiteral("[02] 00:03"));
        // What reached the output is track 2, sample for sample, and nothing after it.
        const QByteArray expected = TrackBytes("disc5", {310, 235, 385, 160, 235}, 2);
        QCOMPARE(p.capture.frames(), qint64(expected.size() / 4));
        QVERIFY(p.capture.samples() == expected);
    }

    // The Stop reaction's own "Prev" is no press of Prev: Stop, Play, Stop within 3 s stays on the track.
    void stopPlayStopStaysOnTheTrack()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.LoadRefreshingByHand());
        p.form.no_Click(3);
        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModePlaying), 10000);
        p.Press("Stop");
        QCOMPARE(ByteOf(p.mm->Position(), 0), 3);
        p.Press("Play");
        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModePlaying), 10000);
        p.Press("Stop");
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped));
        QCOMPARE(p.mm->Position(), PackTmsf(3, 0, 0, 0));
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File Name： No Name"));
    }

    // An open tray has no current track, though Text1 still names the last one.
    void ejectLeavesEveryCellGrey()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.LoadRefreshingByHand());
        p.form.no_Click(2);
        p.form.mm_StatusUpdate();
        p.form.mm_StatusUpdate();
        QCOMPARE(p.form.no[2]->BackgroundColour(), CellCurrent);
        QVERIFY(OpenWait::Settled(*p.mm)); // Eject acts on a disc that is ready
        p.Press("Eject");
        QCOMPARE(p.mm->Tracks(), 0);
        QCOMPARE(CellColours(p.form), Cells(0));
        p.form.mm_StatusUpdate();
        p.form.mm_StatusUpdate();
        QCOMPARE(CellColours(p.form), Cells(0));
        QCOMPARE(p.form.Mode->text(), QStringLiteral("Mode  Open"));
    }

    // Tab goes from POWER through the transport buttons that can act, left to right, then to "?";
    // Space and Enter press the focused one.
    void transportButtonsTakeTheFocus()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.LoadRefreshingByHand());
        QVERIFY(OpenWait::Settled(*p.mm));
        QApplication::setActiveWindow(&p.form);
        p.form.power->setFocus();
        QStringList order;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(order, QStringList({"Prev", "Next", "Play", "Back", "Step", "Eject", "Command2", "Com_Mute"}));

        auto *play = p.mm->findChild<QToolButton *>("Play");
        play->setFocus();
        QTest::keyClick(play, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModePlaying), 10000);
        auto *pause = p.mm->findChild<QToolButton *>("Pause");
        QVERIFY(pause->isEnabled());
        pause->setFocus();
        QTest::keyClick(pause, Qt::Key_Return);
        QVERIFY(p.form.isVisible()); // Enter pressed the focused button, not POWER
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModePaused));
        auto *stop = p.mm->findChild<QToolButton *>("Stop");
        stop->setFocus();
        QTest::keyClick(stop, Qt::Key_Enter);
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped));
    }

    void cellsAboveTheTrackCountDoNothing()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.Load());
        p.form.no_Click(6);
        QTest::qWait(300);
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped));
        QCOMPARE(p.capture.frames(), 0);
    }

    // With a WAV open the file's one track is all a cell can name; cell 1 switches to the disc.
    void cellClickWithAWavOpen()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.Load());
        p.dlg->answers = {media.filePath("tone.wav")};
        p.form.Command1_Click();
        QCOMPARE(p.mm->DeviceType(), QStringLiteral("WaveAudio"));
        QVERIFY(OpenWait::Settled(*p.mm));
        p.form.no_Click(3);
        QCOMPARE(p.mm->DeviceType(), QStringLiteral("WaveAudio"));
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped));
        p.form.no_Click(1);
        QCOMPARE(p.mm->DeviceType(), QStringLiteral("CDAudio"));
        QCOMPARE(p.mm->Tracks(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > 4410, 10000);
        const QByteArray first = TrackBytes("disc5", {310, 235, 385, 160, 235}, 1).left(4410 * 4);
        QVERIFY(p.capture.samples().left(first.size()) == first);
        QCOMPARE(p.form.cdaudio->TextColour(), LampOn);
        QCOMPARE(p.form.wav->TextColour(), LampOff());
    }

    void pauseStopAndEjectButtons()
    {
        UseDisc("disc5.cue");
        Panel p;
        // No refresh: one that reads track 1 back from Text1 would mark cell 1 current after DISC.
        QVERIFY(p.LoadRefreshingByHand());
        p.form.no_Click(3);
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > 44100, 10000);

        // Pause holds the place; Play goes on from it.
        p.Press("Pause");
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModePaused));
        p.mm->setTimeFormat(MediaControl::FormatTmsf);
        const qint32 paused = p.mm->Position();
        QCOMPARE(ByteOf(paused, 0), 3);
        QTest::qWait(600);
        QCOMPARE(p.mm->Position(), paused);
        const qint64 before = p.capture.frames();
        p.Press("Play");
        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModePlaying), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > before + 4410, 10000);
        const qint32 resumed = p.mm->Position();
        QCOMPARE(ByteOf(resumed, 0), 3);
        QVERIFY(ByteOf(resumed, 1) * 60 + ByteOf(resumed, 2) <= ByteOf(paused, 1) * 60 + ByteOf(paused, 2) + 1);

        // Stop goes back to the start of the track.
        p.Press("Stop");
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File Name： No Name"));
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped));
        QCOMPARE(p.mm->Position(), PackTmsf(3, 0, 0, 0));

        // Eject greys every cell; DISC reads the disc again and lights them.
        p.Press("Eject");
        QCOMPARE(CellColours(p.form), Cells(0));
        QCOMPARE(p.mm->Tracks(), 0);
        p.form.comCD_Click();
        QTRY_COMPARE_WITH_TIMEOUT(CellColours(p.form), Cells(5), 10000);
    }

    void muteSilencesThePlayingDisc()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.Load());
        p.form.no_Click(3);
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > 4410, 10000);
        p.form.mm_StatusUpdate();
        QVERIFY(p.form.Com_Mute->isEnabled());

        // The loudest of 0.2 s of sound, from half a second after the click: clear
        // of the buffer that had passed the volume already.
        const auto peakAfterClicking = [&](QPushButton *button) {
            const qint64 from = p.capture.frames() + AudioCapture::SampleRate / 2;
            QTest::mouseClick(button, Qt::LeftButton);
            return QTest::qWaitFor([&] { return p.capture.frames() > from + 8820; }, 10000) ? p.capture.peak(from) : -1;
        };
        QCOMPARE(peakAfterClicking(p.form.Com_Mute), 0);
        QCOMPARE(p.form.mute->TextColour(), LampOn);
        QVERIFY(peakAfterClicking(p.form.Com_Mute) > 5000);
        QCOMPARE(p.form.mute->TextColour(), QColor(0x808080));
    }

    void fileButtonsOpenTheChosenFile_data()
    {
        QTest::addColumn<int>("button"); // 0 MIDI, 1 AVI, 2 WAV
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("muteEnabled");
        QTest::addColumn<QString>("length");
        QTest::newRow("wav, Japanese name in a folder with spaces")
            << 2 << "with spaces/日本語 トーン.wav" << false << "ReMein 00:03";
        QTest::newRow("midi") << 0 << "tune.mid" << false << "ReMein 00:02";
        QTest::newRow("avi") << 1 << "clip.avi" << true << "ReMein 00:02";
    }
    void fileButtonsOpenTheChosenFile()
    {
        QFETCH(int, button);
        QFETCH(QString, file);
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.LoadRefreshingByHand());
        p.dlg->answers = {media.filePath(file)};
        QPushButton *buttons[] = {p.form.Command3, p.form.comAVI, p.form.Command1};
        LcdField *lamps[] = {p.form.midi, p.form.avi, p.form.wav};
        QTest::mouseClick(buttons[button], Qt::LeftButton);

        QCOMPARE(p.mm->FileName(), media.filePath(file));
        QVERIFY(OpenWait::Settled(*p.mm));
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped)); // nothing plays until Play
        for (LcdField *lamp : {p.form.cdaudio, p.form.midi, p.form.avi, p.form.wav})
            QCOMPARE(lamp->TextColour(), lamp == lamps[button] ? LampOn : LampOff());
        QCOMPARE(p.form.mmfile->text(), "File Name： " + QFileInfo(file).fileName());
        QVERIFY(p.form.track->isHidden());
        QCOMPARE(p.form.mmlen->text(), QStringLiteral("ReMein 00:00"));
        QCOMPARE(CellColours(p.form), Cells(5));
        p.form.mm_StatusUpdate();
        QTEST(p.form.Com_Mute->isEnabled(), "muteEnabled");
        QTEST(p.form.mmlen->text(), "length");
        QCOMPARE(p.form.Text1->text(), QStringLiteral("     00:00"));

        p.Press("Play");
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > 4410, 10000);
        QVERIFY(p.capture.peak() > 0);
    }

    // A missing file fails "Open" at once and ends the handler; one found broken
    // only once read leaves no device open, and Play can do nothing with it.
    void aBrokenFileOpensNoDeviceAndTheNextOneOpens()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.Load());
        p.dlg->answers = {media.filePath("nowhere.wav"), media.filePath("broken.wav"), media.filePath("tone.wav")};
        p.form.Command1_Click();
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeNotOpen));
        QCOMPARE(p.form.wav->TextColour(), QColor(0x808080));
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File ： No Name"));
        p.form.Command1_Click();
        QVERIFY(OpenWait::Settled(*p.mm));
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeNotOpen));
        QVERIFY(!p.mm->findChild<QToolButton *>("Play")->isEnabled());
        p.form.Command1_Click();
        QVERIFY(OpenWait::Settled(*p.mm));
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped));
        QCOMPARE(p.form.wav->TextColour(), LampOn);
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File Name： tone.wav"));
    }

    // A file whose decoder is only looked for once "Open" has returned: the
    // guard lets it through, and its failure, come later, gives the panel back
    // the source it showed before, the disc.
    void aFileNoDecoderKnowsLeavesThePanelAsItWas_data()
    {
        QTest::addColumn<int>("how"); // 0 WAV button, 1 MIDI button, 2 open with
        QTest::newRow("WAV button") << 0;
        QTest::newRow("MIDI button") << 1;
        QTest::newRow("open with") << 2;
    }
    void aFileNoDecoderKnowsLeavesThePanelAsItWas()
    {
        QFETCH(int, how);
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.LoadRefreshingByHand());
        const QString path = media.filePath("unknown codec.wav");
        p.dlg->answers = {path};
        QSignalSpy failed(p.mm, &MediaControl::OpenFailed);
        if (how == 0)
            p.form.Command1_Click();
        else if (how == 1)
            p.form.Command3_Click();
        else
            p.form.OpenWith({MediaArgument::Wave, path});
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeNotOpen));
        for (LcdField *lamp : {p.form.cdaudio, p.form.midi, p.form.avi, p.form.wav})
            QCOMPARE(lamp->TextColour(), lamp == p.form.cdaudio ? LampOn : QColor(0x808080));
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File ： No Name"));
        QVERIFY(!p.form.track->isHidden());
        QVERIFY(!p.mm->findChild<QToolButton *>("Play")->isEnabled());
    }

    // A file of 2.5 hours: its length moved a byte up leaves the 32-bit range,
    // and the range the refresh presets, or a track list entry sets, must still let it play.
    void aVeryLongFilePlays_data()
    {
        QTest::addColumn<bool>("fromTheTrackList");
        QTest::newRow("Play after a refresh") << false;
        QTest::newRow("track list double click") << true;
    }
    void aVeryLongFilePlays()
    {
        QFETCH(bool, fromTheTrackList);
        const QString path = media.filePath("long.wav");
        QVERIFY(TestMedia::WriteWav(path, 10));
        QFile wav(path);
        QVERIFY(wav.open(QIODevice::ReadWrite));
        const qint64 data = wav.read(256).indexOf("data"); // the audio chunk's header
        QVERIFY(data > 0);
        const quint32 dataBytes = 9000u * TestMedia::SampleRate * 4;
        QVERIFY(wav.resize(data + 8 + qint64(dataBytes))); // silence, sparse on disc
        char size[4];
        qToLittleEndian(quint32(data + dataBytes), size);
        wav.seek(4);
        wav.write(size, 4);
        qToLittleEndian(dataBytes, size);
        wav.seek(data + 4);
        wav.write(size, 4);
        wav.close();

        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.Load());
        if (fromTheTrackList)
            p.form.comCD_Click(); // fills the list; the file opened next replaces the disc
        p.dlg->answers = {path};
        p.form.Command1_Click();
        QVERIFY(OpenWait::Settled(*p.mm));
        QCOMPARE(p.mm->TrackLength(), 9000000);
        p.form.mm_StatusUpdate();
        QCOMPARE(p.form.mmlen->text(), QStringLiteral("ReMein 30:00"));
        if (fromTheTrackList) {
            QListWidget *list = p.form.TrackList()->List1;
            const QPoint centre = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        } else {
            p.Press("Play");
        }
        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModePlaying), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > 4410, 10000);
    }

    // An image handed over from the desktop goes in the drive: its tracks play
    // from the cells until Eject, and DISC then shows the drive's own disc.
    void aHandedOverImageStaysInTheDriveUntilEject()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.LoadRefreshingByHand()); // the cells as DISC and the cell clicks leave them
        DesktopLink link(p.mm);
        connect(&link, &DesktopLink::OpenRequested, &p.form, &Form1::OpenWith);
        QVERIFY(link.Open(media.filePath("disc20.cue")));
        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModePlaying), 10000);
        QCOMPARE(CellColours(p.form), Cells(16));
        QCOMPARE(p.form.TrackList()->List1->count(), 20);

        p.form.no_Click(12);
        QCOMPARE(p.mm->Tracks(), 20);
        QTRY_VERIFY_WITH_TIMEOUT(p.mm->Mode() == MediaControl::ModePlaying && ByteOf(p.mm->Position(), 0) == 12, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.samples().contains(TestMedia::TrackSamples(12, 8)), 10000);

        p.Press("Eject");
        QCOMPARE(CellColours(p.form), Cells(0));
        QVERIFY2(p.discRead.wait(10000), "the drive's disc was not read after Eject");
        p.form.comCD_Click();
        QCOMPARE(CellColours(p.form), Cells(5));
        const QListWidget *list = p.form.TrackList()->List1;
        QCOMPARE(list->count(), 25);
        QCOMPARE(list->item(24)->text(), QStringLiteral("Track05"));
        QCOMPARE(p.mm->Tracks(), 5);
    }

    void trackListDoubleClickPlaysTheTrack()
    {
        UseDisc("disc5.cue");
        Panel p;
        QVERIFY(p.Load());
        p.form.comCD_Click();
        Form2 *list = p.form.TrackList();
        QCOMPARE(list->List1->count(), 5);
        QListWidgetItem *entry = list->List1->item(3);
        const QPoint centre = list->List1->visualItemRect(entry).center();
        QTest::mouseClick(list->List1->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(list->song->text(), QStringLiteral("Track04  00:02"));
        QTest::mouseDClick(list->List1->viewport(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > 4410, 10000);
        const QByteArray first = TrackBytes("disc5", {310, 235, 385, 160, 235}, 4).left(4410 * 4);
        QVERIFY(p.capture.samples().left(first.size()) == first);
    }
};

QTEST_MAIN(TestForm1Media)
#include "tst_form1_media.moc"
