#include "AudioCapture.h"
#include "OpenWait.h"
#include "ScriptedDialog.h"
#include "TestEnvironment.h"
#include "TestMedia.h"
#include "panel/Form1.h"
#include "panel/PanelColours.h"
#include "platform/device/DeviceControl.h"
#include "tracklist/Form2.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace PanelColours;

// The panel's "open with" handler, driving the real device control over generated media.
class TestForm1OpenWith : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    QDir media{environment.MediaDir()};

    // Started up over a five-track disc, the disc read.
    struct Panel {
        AudioCapture capture;
        DeviceControl *mm = new DeviceControl(DeviceEngine::Hold::Released);
        ScriptedDialog *dlg = new ScriptedDialog;
        Form1 form{mm, dlg};
        QSignalSpy discRead{mm, &MediaControl::DiscChanged};

        Panel()
        {
            capture.attach(*mm);
            form.show();
        }
        bool Load() { return form.Form_Load() && (!discRead.isEmpty() || discRead.wait(20000)); }
        // Whether `expected` has reached the output, waiting ten seconds at most.
        bool Heard(const QByteArray &expected)
        {
            return QTest::qWaitFor([&] { return capture.samples().contains(expected); }, 10000);
        }
    };

    void UseDisc(const QString &cue) { qputenv("VANTREL_CD_DEVICE", QFile::encodeName(media.filePath(cue))); }

private slots:
    void initTestCase()
    {
        QVERIFY(TestMedia::WriteStandardSet(media.path()));
        QVERIFY(media.mkpath("a folder"));
        QVERIFY(QFile::copy(media.filePath("tone.wav"), media.filePath("a folder/日本語.wav")));
        QVERIFY(QFile::copy(media.filePath("tune.mid"), media.filePath("a folder/日本語.mid")));
        QVERIFY(QFile::copy(media.filePath("clip.avi"), media.filePath("a folder/日本語.avi")));
        UseDisc("disc5.cue");
    }

    void aFileOpensAsItsButtonWouldAndPlays_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("lamp");
        QTest::newRow("wav") << int(MediaArgument::Wave) << "日本語.wav"
                             << "WaveAudio"
                             << "wav";
        QTest::newRow("midi") << int(MediaArgument::Midi) << "日本語.mid"
                              << ""
                              << "midi";
        QTest::newRow("avi") << int(MediaArgument::Video) << "日本語.avi"
                             << "AVIVideo"
                             << "avi";
    }
    void aFileOpensAsItsButtonWouldAndPlays()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, deviceType);
        QFETCH(QString, lamp);
        Panel p;
        QVERIFY(p.Load());
        const QString path = media.filePath("a folder/" + file);
        p.form.OpenWith({MediaArgument::Kind(kind), path});
        QCOMPARE(p.mm->DeviceType(), deviceType);
        QCOMPARE(p.mm->FileName(), path);
        for (LcdField *each : {p.form.cdaudio, p.form.midi, p.form.avi, p.form.wav})
            QCOMPARE(each->TextColour(), each->objectName() == lamp ? LampOn : LampOff());
        QCOMPARE(p.form.mmfile->text(), "File Name： " + file);
        QVERIFY(p.form.track->isHidden());
        // Its folder is remembered as a chosen file's is.
        QCOMPARE(p.dlg->FileName.chopped(p.dlg->FileTitle.size()), media.filePath("a folder/"));

        // It plays without a press of Play.
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > 4410, 30000); // a soundfont loads slowly under the sanitizers
        QVERIFY(p.capture.peak() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(p.mm->Mode(), int(MediaControl::ModePlaying),
                                  10000);  // its start may still be on its way
        if (kind == MediaArgument::Wave) { // and it is the file's own sound
            QFile wav(path);
            QVERIFY(wav.open(QIODevice::ReadOnly));
            wav.seek(wav.read(256).indexOf("data") + 8); // past the audio chunk's header
            QVERIFY(p.capture.samples().startsWith(wav.read(4410 * AudioCapture::BytesPerFrame)));
        }
    }

    void aFileThatWillNotOpenChangesNoLampAndPlaysNothing()
    {
        Panel p;
        QVERIFY(p.Load());
        p.form.OpenWith({MediaArgument::Wave, media.filePath("nowhere.wav")});
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeNotOpen));
        QCOMPARE(p.form.wav->TextColour(), QColor(0x808080));
        QCOMPARE(p.form.cdaudio->TextColour(), LampOn);
        QCOMPARE(p.form.mmfile->text(), "File ： No Name");
        // Given, it stands for a choice in the dialog, which is made before any open.
        QCOMPARE(p.dlg->FileName, media.filePath("nowhere.wav"));
        QTest::qWait(300);
        QCOMPARE(p.capture.frames(), 0);
    }

    // The whole disc from its first track, as DISC and then Play from track 1 would,
    // over a file already playing; the play waits for the disc being read.
    void aDiscPlaysFromTrackOneOn()
    {
        Panel p;
        QVERIFY(p.Load());
        p.form.OpenWith({MediaArgument::Wave, media.filePath("tone.wav")});
        QTRY_VERIFY_WITH_TIMEOUT(p.capture.frames() > 4410, 10000);
        p.form.OpenWith({MediaArgument::Disc, media.filePath("disc5.cue")});
        QCOMPARE(p.mm->DeviceType(), "CDAudio");
        QCOMPARE(p.form.cdaudio->TextColour(), LampOn);
        QCOMPARE(p.form.wav->TextColour(), LampOff());
        QVERIFY(!p.form.track->isHidden());
        QVERIFY2(p.Heard(TestMedia::TrackSamples(1, 75)), "track 1 was not heard");
        // On past the first track's end, not stopping there.
        QVERIFY2(p.Heard(TestMedia::TrackSamples(2, 75)), "track 2 did not follow");
        QCOMPARE(p.form.TrackList()->List1->count(), 5);
        QVERIFY(p.form.TrackList()->isVisible());
    }
};

QTEST_MAIN(TestForm1OpenWith)
#include "tst_form1_openwith.moc"
