#include "ScriptedControl.h"
#include "ScriptedDialog.h"
#include "TestEnvironment.h"
#include "panel/Form1.h"
#include "panel/PanelColours.h"
#include "platform/Numbers.h"
#include "tracklist/Form2.h"

#include <QListWidget>
#include <QTest>

using namespace Numbers;
using namespace PanelColours;

// The panel's "open with" handler, against a scripted device and dialog.
class TestForm1OpenWith : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    struct Panel {
        ScriptedControl *mm = new ScriptedControl;
        ScriptedDialog *dlg = new ScriptedDialog;
        Form1 form{mm, dlg};

        Panel()
        {
            mm->tracks = 6;
            mm->trackLengths = {{1, PackMsf(2, 30, 5)}};
            form.Form_Load();
            mm->verbs.clear();
        }
    };

private slots:
    void aFileOpensAsItsButtonWouldAndPlays_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("lamp");
        QTest::newRow("wav") << int(MediaArgument::Wave) << "WaveAudio" << "wav";
        QTest::newRow("midi") << int(MediaArgument::Midi) << "" << "midi";
        QTest::newRow("avi") << int(MediaArgument::Video) << "AVIVideo" << "avi";
    }
    void aFileOpensAsItsButtonWouldAndPlays()
    {
        QFETCH(int, kind);
        QFETCH(QString, deviceType);
        QFETCH(QString, lamp);
        Panel p;
        p.form.OpenWith({MediaArgument::Kind(kind), QStringLiteral("/music/a folder/日本語.file")});
        QCOMPARE(p.mm->verbs, (QStringList{"Stop", "Close", "Open", "Play"}));
        QCOMPARE(p.mm->DeviceType(), deviceType);
        QCOMPARE(p.mm->FileName(), "/music/a folder/日本語.file");
        for (LcdField *each : {p.form.cdaudio, p.form.midi, p.form.avi, p.form.wav})
            QCOMPARE(each->textColour(), each->objectName() == lamp ? LampOn : LampOff());
        QCOMPARE(p.form.mmfile->text(), "File Name： 日本語.file");
        QVERIFY(p.form.track->isHidden());
        // Its folder is remembered as a chosen file's is.
        QCOMPARE(p.dlg->FileName.chopped(p.dlg->FileTitle.size()), "/music/a folder/");
    }

    void aFileThatWillNotOpenChangesNoLampAndDoesNotPlay()
    {
        Panel p;
        p.mm->openFails = true;
        p.form.OpenWith({MediaArgument::Wave, QStringLiteral("/music/broken.wav")});
        QCOMPARE(p.mm->verbs, (QStringList{"Stop", "Close", "Open"}));
        QCOMPARE(p.form.wav->textColour(), QColor(0x808080));
        QCOMPARE(p.form.mmfile->text(), "File ： No Name");
        QVERIFY(p.dlg->FileName.isEmpty());
    }

    // The whole disc from its first track, as DISC and then Play from track 1 would: the play
    // waits in the control for a drive still spinning up.
    void aDiscPlaysFromTrackOne()
    {
        Panel p;
        p.form.OpenWith({MediaArgument::Disc, QStringLiteral("/dev/sr0")});
        QCOMPARE(p.mm->verbs, (QStringList{"Stop", "Close", "Open", "Play"}));
        QCOMPARE(p.mm->DeviceType(), "CDAudio");
        QCOMPARE(p.mm->TimeFormat(), int(MediaControl::FormatTmsf));
        QCOMPARE(p.mm->From(), 1);
        QCOMPARE(p.mm->To(), 0);
        QCOMPARE(p.form.cdaudio->textColour(), LampOn);
        QCOMPARE(p.form.TrackList()->List1->count(), 6);
        QVERIFY(!p.form.track->isHidden());
    }
};

QTEST_MAIN(TestForm1OpenWith)
#include "tst_form1_openwith.moc"
