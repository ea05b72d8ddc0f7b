/*
 * Builds the panel form over a scripted media control and a scripted file dialog, then checks its
 * layout, start-up, shut-down and handlers. Each test makes its own Panel. Those about looks
 * mostly read what the constructor left, while the others call Form_Load first and then click
 * widgets, call handlers or emit the control's signals. Results are read back from the widgets,
 * from the control's properties and from its recorded verbs. The settings file outlives a Panel,
 * so a test that depends on the saved position or folder writes or removes it before Form_Load,
 * and shut-down tests read it afterwards.
 */
#include "ModalAnswer.h"
#include "PanelCells.h"
#include "ScriptedControl.h"
#include "ScriptedDialog.h"
#include "TestEnvironment.h"
#include "panel/Form1.h"
#include "panel/PanelColours.h"
#include "panel/ProcessSetup.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"
#include "platform/settings/SettingsStore.h"
#include "tracklist/Form2.h"
#include "version/Form3.h"

#include <QApplication>
#include <QFile>
#include <QGlyphRun>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

using namespace Numbers;
using namespace PanelCells;
using namespace PanelColours;

// The panel's layout, start-up, shut-down and handlers, against a scripted device and dialog.
class TestForm1Panel : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    // Members are initialised in the order they are declared, so mm and dlg must stay above form,
    // whose initialiser takes both pointers.
    struct Panel {
        ScriptedControl *mm = new ScriptedControl;
        ScriptedDialog *dlg = new ScriptedDialog;
        Form1 form{mm, dlg};
    };

    // Opens the store afresh for each key, so it sees what shut-down wrote and not a copy held by
    // the form. The marker passed as the default keeps a missing key apart from one saved with an
    // empty value.
    static QString Setting(const QString &key)
    {
        return SettingsStore(QStringLiteral("VantrelAudio"))
            .GetSetting(QStringLiteral("setting"), key, QStringLiteral("<absent>"));
    }

    // Puts raw bytes in place of the settings file, so a test can plant damaged text that the
    // store itself would not write. A null array, which is what WriteSettings({}) passes, means no
    // file at all; an empty array that is not null would leave an empty file.
    void WriteSettings(const QByteArray &text)
    {
        QFile::remove(environment.SettingsFile());
        if (text.isNull())
            return;
        // Opening a file for writing does not create its folder, so the path is made first.
        QDir().mkpath(QFileInfo(environment.SettingsFile()).path());
        QFile file(environment.SettingsFile());
        // QVERIFY returns from this helper only. The calling test is marked as failed but runs on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope, so the text is on disk before
        // the caller builds its Panel.
        file.write(text);
    }

private slots:
    // Qt Test runs this slot once, before the other tests, so the process-wide setup is in place
    // when the first Panel is built.
    void initTestCase() { ProcessSetup::Apply(); }

    // The Japanese fonts the panel names come out as their Linux look-alike.
    void fonts()
    {
        Panel p;
        // The casts give the braced list a single element type, which the loop needs to deduce it
        // from pointers to different widget classes.
        for (QWidget *w : {(QWidget *)p.form.Text1, (QWidget *)p.form.mmlen, (QWidget *)p.form.power})
            QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("IPAPGothic"));
        // pixelSize() is -1 for a font sized in points, so this also checks that the size was set
        // in pixels.
        QCOMPARE(p.form.Text1->font().pixelSize(), 32);
        QVERIFY(p.form.power->font().bold());
        // "?" has the buttons' face at the desktop's own size.
        QCOMPARE(QFontInfo(p.form.Command2->font()).family(), QStringLiteral("IPAPGothic"));
        // Here the size must be in points on both sides, as pointSizeF() is -1 for a font sized in
        // pixels.
        QCOMPARE(p.form.Command2->font().pointSizeF(), QApplication::font().pointSizeF());
        // Narrowed where the look-alike is wider, so the length is never cut off.
        QVERIFY(QFontMetrics(p.form.mmlen->font()).horizontalAdvance(QStringLiteral("ReMein 59:59"))
                <= p.form.mmlen->width());
        // A field in the default font keeps it, and takes what it lacks, the
        // full-width colon, from the panel's gothic rather than from another face.
        QCOMPARE(QFontInfo(p.form.mmfile->font()).family(), QFontInfo(QApplication::font()).family());
        // A widget's font names only the family asked for. Laying the text out by hand shows which
        // faces really supply the glyphs, including one brought in for a missing character.
        QTextLayout layout(p.form.mmfile->text(), p.form.mmfile->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList faces;
        // A glyph run has a single font, so each run gives one face. The comparison below wants
        // exactly two runs, one for each face.
        for (const QGlyphRun &run : layout.glyphRuns())
            faces.append(run.rawFont().familyName());
        // Sorting takes the order of the runs out of the comparison. The expected list is in
        // sorted order only while the application's family name comes before IPAPGothic.
        faces.sort();
        QCOMPARE(faces, QStringList({QFontInfo(QApplication::font()).family(), QStringLiteral("IPAPGothic")}));
        // And it follows the desktop's font when that changes.
        const QFont desktop = QApplication::font();
        QFont larger = desktop;
        larger.setPointSizeF(desktop.pointSizeF() + 3);
        QApplication::setFont(larger);
        // What a running application sends its windows; a test's never starts running.
        QEvent change(QEvent::ApplicationFontChange);
        // sendEvent delivers the event before it returns, so the field's new size can be read on
        // the next line.
        QApplication::sendEvent(&p.form, &change);
        // The size is copied out and the desktop font put back before the comparison. A failing
        // QCOMPARE leaves the function at once and would otherwise leave the larger font to the
        // tests that follow.
        const qreal followed = p.form.mmfile->font().pointSizeF();
        QApplication::setFont(desktop);
        QCOMPARE(followed, larger.pointSizeF());
    }

    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("pixels");
        // Five of the sixteen cells stand for the grid. Columns are 16 pixels apart from x 200, so
        // cell 6, second in the second row, is at 216. The rows start at 13, 31, 49 and 66, and
        // since the third is 18 high it shares its last pixel line with the fourth.
        const QList<std::pair<const char *, QRect>> table{
            {"Text1", {38, 5, 389, 88}},     {"track", {45, 40, 49, 18}},     {"mmlen", {107, 40, 73, 18}},
            {"Mode", {80, 54, 72, 18}},      {"mmfile", {43, 70, 145, 18}},   {"cdaudio", {272, 12, 56, 18}},
            {"mute", {328, 12, 40, 18}},     {"avi", {280, 31, 40, 18}},      {"midi", {280, 50, 40, 19}},
            {"wav", {280, 69, 40, 18}},      {"power", {8, 5, 25, 88}},       {"comCD", {376, 12, 43, 17}},
            {"comAVI", {376, 31, 43, 17}},   {"Command3", {376, 50, 43, 17}}, {"Command1", {376, 69, 43, 17}},
            {"Com_Mute", {332, 50, 43, 17}}, {"Com_Vol", {332, 69, 43, 17}},  {"Command2", {407, 104, 20, 17}},
            {"mm", {40, 100, 359, 25}},      {"no1", {200, 13, 16, 18}},      {"no4", {248, 13, 16, 18}},
            {"no6", {216, 31, 16, 18}},      {"no11", {232, 49, 16, 18}},     {"no16", {248, 66, 16, 18}},
        };
        for (const auto &[name, rect] : table)
            QTest::newRow(name) << QString::fromLatin1(name) << rect;
    }
    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, pixels);
        Panel p;
        // The data function runs without a form, so its rows can only name the controls. This map
        // turns a name back into the widget of the Panel under test.
        std::map<QString, QWidget *> controls{{"Text1", p.form.Text1},
                                              {"track", p.form.track},
                                              {"mmlen", p.form.mmlen},
                                              {"Mode", p.form.Mode},
                                              {"mmfile", p.form.mmfile},
                                              {"cdaudio", p.form.cdaudio},
                                              {"mute", p.form.mute},
                                              {"avi", p.form.avi},
                                              {"midi", p.form.midi},
                                              {"wav", p.form.wav},
                                              {"power", p.form.power},
                                              {"comCD", p.form.comCD},
                                              {"comAVI", p.form.comAVI},
                                              {"Command3", p.form.Command3},
                                              {"Command1", p.form.Command1},
                                              {"Com_Mute", p.form.Com_Mute},
                                              {"Com_Vol", p.form.Com_Vol},
                                              {"Command2", p.form.Command2},
                                              {"mm", p.form.mm}};
        // Cells are numbered from 1 to 16, as on their faces, so the loop does not start at 0.
        for (int i = 1; i <= 16; ++i)
            controls[QStringLiteral("no%1").arg(i)] = p.form.no[i];
        // at() throws for a name that is not in the map, where operator[] would add a null pointer
        // and then dereference it. The form is neither loaded nor shown here, so the geometry is
        // the constructor's own.
        QCOMPARE(controls.at(name)->geometry(), pixels);
    }

    void windowAndTexts()
    {
        Panel p;
        QCOMPARE(p.form.size(), QSize(435, 132));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(p.form.minimumSize(), p.form.maximumSize());
        QVERIFY(!(p.form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(p.form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(p.form.windowTitle(), QStringLiteral("Vantrel Audio"));
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File ： No Name"));
        QCOMPARE(p.form.power->text(), QStringLiteral("ＰＯＷＥＲ"));
        QCOMPARE(p.form.power->toolTip(), QStringLiteral("電源"));
        QVERIFY(p.form.power->isDefault()); // styles draw it as the panel's default button
        QCOMPARE(p.form.no[7]->text(), QStringLiteral("7"));
        QCOMPARE(p.form.no[7]->toolTip(), QStringLiteral("このトラックを再生"));
        QVERIFY(p.form.no[7]->isReadOnly());
        QCOMPARE(p.form.mute->TextColour(), QColor(0x808080));
        QCOMPARE(p.form.cdaudio->TextColour(), LampOn);
        QCOMPARE(p.form.menu->actions().size(), 2);
        QCOMPARE(p.form.ver->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
        QVERIFY(!p.form.menu->isVisible());
        // The cells' pointer has its hot spot in the top-left corner.
        // The cells' pointer: a black frame around a black block in the top-left
        // corner, its hot spot there, all else transparent.
        const QCursor cursor = p.form.no[1]->cursor();
        QCOMPARE(cursor.hotSpot(), QPoint(0, 0));
        // A cursor's bitmap and mask hold one bit a pixel. As RGB images a set bit reads as black
        // and a clear one as white, so both can be checked by colour.
        const QImage shape = cursor.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage mask = cursor.mask().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shape.size(), QSize(32, 32));
        // The points pin down the edges. The frame runs from (0,0) to (14,9) and the block from
        // (3,3) to (11,6). (2,2) and (12,7) lie one pixel outside the block, in the clear gap, and
        // (15,0) lies one pixel past the frame's right side.
        for (const auto &[point, drawn] : {std::pair{QPoint(0, 0), true},
                                           {QPoint(14, 9), true},
                                           {QPoint(3, 3), true},
                                           {QPoint(11, 6), true},
                                           {QPoint(2, 2), false},
                                           {QPoint(12, 7), false},
                                           {QPoint(15, 0), false},
                                           {QPoint(20, 20), false}}) {
            QCOMPARE(QColor(mask.pixel(point)) == Qt::black, drawn); // opaque
            if (drawn)
                QCOMPARE(QColor(shape.pixel(point)), QColor(Qt::black));
        }
    }

    void stackingAndFocus()
    {
        Panel p;
        // Siblings are painted in the order of this list, so a higher index means nearer to the
        // viewer. Creating the controls in another order, or raising one, changes the results
        // below.
        const QObjectList &children = p.form.children();
        auto level = [&](QObject *w) { return children.indexOf(w); };
        QVERIFY(level(p.form.Image1) < level(p.form.Text1));
        QVERIFY(level(p.form.Text1) < level(p.form.mm));
        QVERIFY(level(p.form.no[12]) < level(p.form.no[16])); // the fourth row lies over the third
        QVERIFY(level(p.form.midi) < level(p.form.wav));
        QVERIFY(level(p.form.mmlen) < level(p.form.Mode));
        QVERIFY(level(p.form.mute) < level(p.form.Mode));
        // The third row covers y 49 to 66 and the fourth starts at 66, so this point falls inside
        // both cells. childAt returns the upper one.
        QCOMPARE(p.form.childAt(p.form.no[12]->geometry().center().x(), p.form.no[16]->geometry().top()),
                 p.form.no[16]);
        // Tab from POWER passes through the transport buttons, then the side buttons in their order.
        QStringList order;
        // The focus chain is a ring, so the walk starts at POWER and ends on coming back to it.
        // The test sits at the bottom of the loop because the first widget is also the last.
        QWidget *w = p.form.power;
        do {
            // Widgets that Tab skips are in the chain too and are left out here. Those directly
            // inside the media control are all noted as "mm", whatever their own names.
            if (w->focusPolicy() & Qt::TabFocus)
                order.append(w->parentWidget() == p.form.mm ? QStringLiteral("mm") : w->objectName());
            w = w->nextInFocusChain();
        } while (w != p.form.power);
        // Several buttons of the control would give "mm" several times, and the expected order has
        // it once.
        order.removeDuplicates();
        QStringList expected{"power",  "mm",       "Command2", "Com_Mute", "Com_Vol", "comCD",
                             "comAVI", "Command3", "Text1",    "Command1", "cdaudio", "midi"};
        for (int i = 1; i <= 16; ++i)
            expected.append(QStringLiteral("no%1").arg(i));
        expected.append({"avi", "wav", "track", "mmfile", "mmlen", "mute", "Mode"});
        if (!order.contains("mm")) // a scripted control has no buttons of its own to focus
            expected.removeOne("mm");
        QCOMPARE(order, expected);
        // focusWidget() gives the child that would take the focus, so it can be asked of a window
        // that was never shown.
        QCOMPARE(p.form.focusWidget(), p.form.power);
    }

    void renderedColours()
    {
        Panel p;
        // With five tracks, cell 5 is the last available one and cell 6 the first without a track,
        // so the samples fall on both sides of the limit.
        p.mm->tracks = 5;
        QVERIFY(p.form.Form_Load());
        // grab() paints the form into a pixmap without showing it. Form coordinates serve as image
        // coordinates only at a device pixel ratio of 1.
        const QImage image = p.form.grab().toImage();
        auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
        QCOMPARE(at(202, 15), CellAvailable);            // cell 1
        QCOMPARE(at(202, 69), CellNoTrack);              // cell 13
        QCOMPARE(at(218, 33), CellNoTrack);              // cell 6
        // x 195 is in the bare strip between the file name, which ends at 188, and the first
        // column of cells at 200.
        QCOMPARE(at(195, 60), QColor(0, 0, 0));          // the big field
        QCOMPARE(at(2, 120), QColor(0x6C, 0x76, 0xF5));  // the ramp's left end
        QCOMPARE(at(432, 98), QColor(0xED, 0x49, 0xEC)); // and its right end
        // Lamps: the lit one draws green text, the others grey.
        auto hasColour = [&](QWidget *w, const QColor &c) {
            // Searches the whole field for one exact match, since smoothed text has its pure
            // colour only in some of its pixels and their places depend on the font.
            const QRect r = w->geometry();
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (at(x, y) == c)
                        return true;
            return false;
        };
        QVERIFY(hasColour(p.form.cdaudio, LampOn));
        QVERIFY(!hasColour(p.form.wav, LampOn));
        QVERIFY(hasColour(p.form.Mode, FieldText));
    }

    void startUp_data()
    {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("lit");
        QTest::newRow("no disc") << 0 << 0;
        QTest::newRow("five tracks") << 5 << 5;
        // There are sixteen cells, so tracks 17 to 20 have none and the expected count stops at
        // 16.
        QTest::newRow("twenty tracks") << 20 << 16;
    }
    void startUp()
    {
        QFETCH(int, tracks);
        QFETCH(int, lit);
        // With no settings file the position and folder must come from the defaults, whatever an
        // earlier test left behind.
        WriteSettings({});
        Panel p;
        p.mm->tracks = tracks;
        QVERIFY(p.form.Form_Load());
        QCOMPARE(CellColours(p.form), Cells(lit));
        QCOMPARE(p.form.Text1->text(), QString());
        QCOMPARE(p.form.pos(), QPoint(200, 200));
        QCOMPARE(p.form.dlg->InitDir, ProgramFolder::Path() + "/");
        // The step comes before any device is open, so it moves nothing.
        QCOMPARE(p.mm->verbs, QStringList({"Step", "Open"}));
        QCOMPARE(p.mm->DeviceType(), QStringLiteral("CDAudio"));
        QCOMPARE(p.mm->TimeFormat(), 10);
        QCOMPARE(p.mm->UpdateInterval(), 500);
        // No device was open when the list would be filled: it stays empty.
        QVERIFY(!p.form.findChild<Form2 *>());
    }

    void damagedSettings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("initDir");
        // Saved positions count fifteen units to the pixel: top 1500 gives y 100 and left 4500
        // gives x 300.
        QTest::newRow("saved") << QByteArray("[setting]\ntop=1500\nLeft=4500\nDir=/music/\n") << QPoint(300, 100)
                               << "/music/";
        // Section and key names match in any case, and a number is read up to the first character
        // that does not belong to it: "30px" is 30, which gives x 2.
        QTest::newRow("keys in any case")
            << QByteArray("[SETTING]\nTOP=750\nleft=30px\nDIR=/a b/\n") << QPoint(2, 50) << "/a b/";
        // Text without a number counts as 0. A Dir that is present but empty stays empty and does
        // not fall back to the program's folder.
        QTest::newRow("not numbers, empty folder")
            << QByteArray("[setting]\nTop=abc\nLeft=\nDir=\n") << QPoint(0, 0) << "";
        // Unreadable lines are passed over without losing the good ones around them: "450x" gives
        // y 30 and " 600" gives x 40. Dir is missing altogether, so the program's folder is
        // expected.
        QTest::newRow("garbage lines") << QByteArray(
            "\x01\x02garbage\n=\nnot a line\n[setting]\nTop=450x\n\xff\xfe\nLeft= 600\n")
                                       << QPoint(40, 30) << "<program>";
    }
    void damagedSettings()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, initDir);
        WriteSettings(file);
        Panel p;
        QVERIFY(p.form.Form_Load());
        QTEST(p.form.pos(), "position");
        // A row cannot spell out the program's folder as fixed text, so "<program>" stands for it
        // here.
        QCOMPARE(p.dlg->InitDir, initDir == "<program>" ? ProgramFolder::Path() + "/" : initDir);
    }

    // POWER, Enter and the close box all end the run the same way.
    void shutDown_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("power") << 0;
        QTest::newRow("enter") << 1;
        QTest::newRow("close box") << 2;
        QTest::newRow("enter on POWER") << 3;
    }
    void shutDown()
    {
        QFETCH(int, how);
        WriteSettings("[setting]\nTop=1500\nLeft=4500\nDir=/music/\n");
        Panel p;
        QVERIFY(p.form.Form_Load());
        p.mm->mode = MediaControl::ModePlaying;
        p.form.show();
        // A place other than the saved one, so the values read back afterwards can only come from
        // this shut-down.
        p.form.move(310, 120);
        QSignalSpy ended(&p.form, &Form1::Ended);
        if (how == 0)
            QTest::mouseClick(p.form.power, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(p.form.Text1, Qt::Key_Return);
        else if (how == 2)
            p.form.close();
        else
            QTest::keyClick(p.form.power, Qt::Key_Return);
        // Exactly one signal: a key press or a close must not run the ending twice, for instance
        // once for the button and again for the window.
        QCOMPARE(ended.count(), 1);
        QVERIFY(!p.form.isVisible());
        // Nothing is left open or refreshing behind the hidden panel.
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeNotOpen));
        QCOMPARE(p.mm->UpdateInterval(), 0);
        QCOMPARE(p.mm->FileName(), QString());
        // The new place in saved units: 120 × 15 = 1800 and 310 × 15 = 4650.
        QCOMPARE(Setting("Top"), QStringLiteral("1800"));
        QCOMPARE(Setting("Left"), QStringLiteral("4650"));
        // No file was chosen in this run: the remembered folder stays.
        QCOMPARE(Setting("Dir"), QStringLiteral("/music/"));
        QFile ini(environment.SettingsFile());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        // Setting() finds a key in any case, so only the raw text shows how it is spelled. The
        // file began with "Top=1500"; the old spelling must be gone, or two lines would stand for
        // one key.
        QVERIFY2(text.contains("top=1800"), text);
        QVERIFY2(!text.contains("Top="), text);
    }

    void shutDownRemembersTheChosenFolder()
    {
        WriteSettings({});
        Panel p;
        QVERIFY(p.form.Form_Load());
        // The answer has a space and a character outside ASCII in its folder, and both must
        // survive being written and read back. Only the part up to and including the last slash is
        // kept.
        p.dlg->answers = {QStringLiteral("/data/曲 folder/song one.wav")};
        p.form.Command1_Click();
        p.form.power_Click();
        QCOMPARE(Setting("Dir"), QStringLiteral("/data/曲 folder/"));
        // The panel was not moved from its default place at 200, 200, and 200 × 15 = 3000.
        QCOMPARE(Setting("top"), QStringLiteral("3000"));
        QCOMPARE(Setting("left"), QStringLiteral("3000"));
    }

    void enterOnAnotherButtonPressesThatButton()
    {
        WriteSettings({});
        Panel p;
        QVERIFY(p.form.Form_Load());
        p.form.show();
        p.form.Com_Mute->setFocus();
        QTest::keyClick(p.form.Com_Mute, Qt::Key_Return);
        // Still visible means Enter did not reach POWER, and the silence checked next means it
        // pressed the button that had the focus.
        QVERIFY(p.form.isVisible());
        QVERIFY(p.mm->Silent());
    }

    void fileButtons_data()
    {
        QTest::addColumn<int>("button"); // 0 MIDI, 1 AVI, 2 WAV
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("filter");
        // AVI is stopped, not closed, while its dialog is open.
        QTest::addColumn<QStringList>("verbsWhileAsking");
        QTest::newRow("midi") << 0 << ""
                              << "Midiｼｰｹﾝｻｰ|*.mid" << QStringList{"Stop", "Close"};
        QTest::newRow("avi") << 1 << "AVIVideo"
                             << "Video for Windows|*.avi" << QStringList{"Stop"};
        QTest::newRow("wav") << 2 << "WaveAudio"
                             << "Wavﾌｧｲﾙ|*.wav" << QStringList{"Stop", "Close"};
    }
    void fileButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, deviceType);
        Panel p;
        p.mm->tracks = 6;
        QVERIFY(p.form.Form_Load());
        p.form.show();
        // Starts from a disc in use, with the track list filled and shown, so the end of the test
        // can tell that opening a file leaves both the cells and the list alone.
        p.form.comCD_Click();
        p.mm->mode = MediaControl::ModePlaying;
        // Drops the verbs of start-up and DISC, so the record begins with the button under test.
        p.mm->verbs.clear();
        // All three buttons get the same name, whose ending belongs to none of them. The device
        // type and lamp can then only follow from the button pressed.
        p.dlg->answers = {QStringLiteral("/media/a path/日本語の曲.file")};
        QStringList verbsWhileAsking;
        // Copies the verbs at the moment the dialog asks, which separates what the handler does
        // before the choice from the open that comes after it.
        p.dlg->onAsk = [&] { verbsWhileAsking = p.mm->verbs; };
        // This array and the next are both indexed by the row's button number, so their order must
        // match the numbering in the data function.
        QPushButton *buttons[] = {p.form.Command3, p.form.comAVI, p.form.Command1};
        LcdField *lamps[] = {p.form.midi, p.form.avi, p.form.wav};
        QTest::mouseClick(buttons[button], Qt::LeftButton);

        QTEST(verbsWhileAsking, "verbsWhileAsking");
        // The chosen file is open, and waits for Play.
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped));
        QCOMPARE(p.mm->DeviceType(), deviceType);
        QTEST(p.dlg->Filter, "filter");
        QCOMPARE(p.mm->FileName(), QStringLiteral("/media/a path/日本語の曲.file"));
        for (LcdField *lamp : {p.form.cdaudio, p.form.midi, p.form.avi, p.form.wav})
            QCOMPARE(lamp->TextColour(), lamp == lamps[button] ? LampOn : LampOff());
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File Name： 日本語の曲.file"));
        QVERIFY(p.form.track->isHidden());
        QCOMPARE(p.form.mmlen->text(), QStringLiteral("ReMein 00:00"));
        QCOMPARE(CellColours(p.form), Cells(6)); // the cells keep their state
        QCOMPARE(p.form.TrackList()->List1->count(), 6);
        QVERIFY(p.form.TrackList()->isVisible());
    }

    // A cancelled dialog or a file that will not open ends the handler there; a file
    // found unplayable only once tried takes back what the handler showed of it.
    void fileButtonFailures_data()
    {
        using enum ScriptedControl::OpenOutcome;
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("fileName");
        // The outcome is set to succeed, so only the cancelled dialog can be what stops the
        // handler. The name stays empty, while a failed open leaves the name it tried.
        QTest::newRow("cancelled dialog") << true << int(Opens) << "";
        QTest::newRow("file that will not open") << false << int(Fails) << "/tmp/broken.wav";
        QTest::newRow("file found unplayable once tried") << false << int(FailsLater) << "/tmp/broken.wav";
    }
    void fileButtonFailures()
    {
        QFETCH(bool, cancel);
        QFETCH(int, outcome);
        Panel p;
        QVERIFY(p.form.Form_Load());
        p.mm->mode = MediaControl::ModePlaying;
        p.mm->openOutcome = ScriptedControl::OpenOutcome(outcome);
        // A null string is how the scripted dialog is told that the user cancelled.
        p.dlg->answers = {cancel ? QString() : QStringLiteral("/tmp/broken.wav")};
        // The spy is set up before the click so that it cannot miss the failure.
        QSignalSpy failed(p.mm, &MediaControl::OpenFailed);
        p.form.Command1_Click();
        if (p.mm->openOutcome == ScriptedControl::OpenOutcome::FailsLater) {
            // Under way, the guard lets it through, and it shows as any file being opened.
            QCOMPARE(p.mm->Mode(), int(MediaControl::ModeSeeking));
            QCOMPARE(p.form.mmfile->text(), QStringLiteral("File Name： broken.wav"));
            QVERIFY2(failed.wait(5000), "the open did not fail");
        }
        // The disc was closed before the dialog, and nothing took its place.
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeNotOpen));
        QTEST(p.mm->FileName(), "fileName");
        // The type is already that of the button, even when the dialog was cancelled, though the
        // lamps still show the disc.
        QCOMPARE(p.mm->DeviceType(), QStringLiteral("WaveAudio"));
        QCOMPARE(p.form.cdaudio->TextColour(), LampOn);
        QCOMPARE(p.form.wav->TextColour(), QColor(0x808080));
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File ： No Name"));
        QVERIFY(!p.form.track->isHidden());
        // The panel stays usable: the next good file opens.
        p.mm->openOutcome = ScriptedControl::OpenOutcome::Opens;
        p.dlg->answers = {QStringLiteral("/tmp/good.wav")};
        p.form.Command1_Click();
        QCOMPARE(p.form.wav->TextColour(), LampOn);
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File Name： good.wav"));
    }

    // A file that fails once tried gives the panel back to the file shown before it;
    // a disc that fails leaves DISC's lamp lit, as DISC has no guard.
    void aLaterFailureShowsWhatWasShownBefore()
    {
        Panel p;
        p.mm->tracks = 6;
        QVERIFY(p.form.Form_Load());
        // One answer is used for each dialog, in this order: the tune for Command3, then the
        // broken file for Command1.
        p.dlg->answers = {QStringLiteral("/music/tune.mid"), QStringLiteral("/music/broken.wav")};
        p.form.Command3_Click();
        // Set only after the tune has opened. It stays in force for the rest of the test, so the
        // later DISC click fails in the same way.
        p.mm->openOutcome = ScriptedControl::OpenOutcome::FailsLater;
        QSignalSpy failed(p.mm, &MediaControl::OpenFailed);
        p.form.Command1_Click();
        QVERIFY2(failed.wait(5000), "the file's open did not fail");
        for (LcdField *lamp : {p.form.cdaudio, p.form.midi, p.form.avi, p.form.wav})
            QCOMPARE(lamp->TextColour(), lamp == p.form.midi ? LampOn : LampOff());
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File Name： tune.mid"));
        QVERIFY(p.form.track->isHidden());

        p.form.comCD_Click();
        // wait() counts only signals that arrive after it is called, so the file's earlier failure
        // cannot satisfy it.
        QVERIFY2(failed.wait(5000), "the disc's open did not fail");
        for (LcdField *lamp : {p.form.cdaudio, p.form.midi, p.form.avi, p.form.wav})
            QCOMPARE(lamp->TextColour(), lamp == p.form.cdaudio ? LampOn : LampOff());
        QVERIFY(!p.form.track->isHidden());
    }

    void discButtonFillsAndPlacesTheTrackList()
    {
        Panel p;
        p.mm->tracks = 10;
        QVERIFY(p.form.Form_Load());
        p.form.show();
        // Makes the panel look as if a file were open, so that DISC has a lamp to switch and a
        // hidden field to bring back.
        p.form.LightSourceLamp(p.form.wav);
        p.form.track->hide();
        p.form.comCD_Click();
        p.form.comCD_Click();
        Form2 *list = p.form.TrackList();
        // The list is added to and not cleared: two clicks on a ten-track disc give 20 entries,
        // and item 19 is the second round's Track10.
        QCOMPARE(list->List1->count(), 20);
        QCOMPARE(list->List1->item(0)->text(), QStringLiteral("Track01"));
        QCOMPARE(list->List1->item(19)->text(), QStringLiteral("Track10"));
        QVERIFY(list->isVisible());
        // The frame's height includes the title bar, so the list starts just below the whole
        // window and not below its contents.
        QCOMPARE(list->pos(), QPoint(p.form.x(), p.form.y() + p.form.frameGeometry().height()));
        QCOMPARE(p.form.cdaudio->TextColour(), LampOn);
        QCOMPARE(p.form.wav->TextColour(), LampOff());
        QVERIFY(!p.form.track->isHidden());
        // Closed by its close box it is made afresh, empty, on next use.
        list->close();
        // The closed list is gone only once the event loop has run, so this retries where a single
        // check could come too early.
        QTRY_VERIFY(!p.form.findChild<Form2 *>());
        p.form.comCD_Click();
        QCOMPARE(p.form.TrackList()->List1->count(), 10);
    }

    void cellClicks()
    {
        Panel p;
        p.mm->tracks = 8;
        // Track 5 lasts 3 minutes, 20 seconds and 5 frames, the figures expected again in To()
        // below.
        p.mm->trackLengths[5] = PackMsf(3, 20, 5);
        QVERIFY(p.form.Form_Load());
        // Paused, any verb would show: a cell past the disc's end does nothing.
        p.mm->mode = MediaControl::ModePaused;
        QTest::mouseClick(p.form.no[9], Qt::LeftButton);
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModePaused));
        QCOMPARE(p.mm->From(), 0);

        // Gives the click something to undo: another source's lamp is lit and the track field is
        // hidden.
        p.form.LightSourceLamp(p.form.midi);
        p.form.track->hide();
        QTest::mouseClick(p.form.no[5], Qt::LeftButton);
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModePlaying));
        QCOMPARE(p.mm->DeviceType(), QStringLiteral("CDAudio"));
        QCOMPARE(p.mm->TimeFormat(), 10);
        QCOMPARE(p.mm->From(), 5);
        QCOMPARE(p.mm->Track(), 5);
        // The play runs from the start of track 5 to that same track at its full length, 3:20:05,
        // so it ends with the track and does not go on into track 6.
        QCOMPARE(p.mm->To(), PackTmsf(5, 3, 20, 5));
        QCOMPARE(p.form.cdaudio->TextColour(), LampOn);
        QCOMPARE(p.form.midi->TextColour(), LampOff());
        QVERIFY(!p.form.track->isHidden());
    }

    // With a file open only the file's one track responds; the click switches to the disc without a Close.
    void cellClickWhileAFileIsOpen()
    {
        Panel p;
        QVERIFY(p.form.Form_Load());
        p.mm->setDeviceType(QStringLiteral("WaveAudio"));
        p.mm->setFileName(QStringLiteral("/tmp/a.wav"));
        // A file counts as one track, and the cell's limit is taken from whatever is open. Cell 2
        // is past it and changes nothing; cell 1 is within it and starts the disc.
        p.mm->tracks = 1;
        p.mm->mode = MediaControl::ModePlaying;
        p.form.no_Click(2);
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModePlaying));
        QCOMPARE(p.mm->FileName(), QStringLiteral("/tmp/a.wav"));
        QCOMPARE(p.mm->DeviceType(), QStringLiteral("WaveAudio"));
        p.mm->verbs.clear();
        p.form.no_Click(1);
        // The switch itself: the disc is opened over the stopped file, never closed first.
        QCOMPARE(p.mm->verbs, QStringList({"Stop", "Open", "Play"}));
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModePlaying));
        QCOMPARE(p.mm->FileName(), QString());
        QCOMPARE(p.mm->DeviceType(), QStringLiteral("CDAudio"));
    }

    void transportReactions()
    {
        Panel p;
        p.mm->tracks = 12;
        QVERIFY(p.form.Form_Load());
        // Pause's reaction opens what the panel names and plays it, even from a closed device.
        p.mm->mode = MediaControl::ModeNotOpen;
        // The test emits the control's signals itself, in place of a press on one of its buttons.
        emit p.mm->PauseClick();
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModePlaying));
        // Stop's reaction stops at once; where it leaves the place shows with a real disc.
        emit p.mm->StopClick();
        QCOMPARE(p.mm->Mode(), int(MediaControl::ModeStopped));
        // The wording differs from the "File ： No Name" shown at start-up, because the text has
        // been rebuilt with the prefix used for an opened file.
        QCOMPARE(p.form.mmfile->text(), QStringLiteral("File Name： No Name"));
        // One cell gets the playing track's colour, so Eject must reset that one as well as the
        // merely available ones.
        p.form.no[3]->setBackgroundColour(CellCurrent);
        emit p.mm->EjectClick();
        QCOMPARE(CellColours(p.form), Cells(0));
        // The next LightTrackCells colours the new disc's cells.
        p.mm->tracks = 3;
        p.form.LightTrackCells();
        QCOMPARE(CellColours(p.form), Cells(3));
    }

    void aSmallerDiscLeavesTheOldCellsLit()
    {
        Panel p;
        p.mm->tracks = 12;
        QVERIFY(p.form.Form_Load());
        p.mm->tracks = 8;
        p.form.comCD_Click();
        // Cells 9 to 12 keep their colour though the new disc has only eight tracks. In
        // transportReactions it is Eject that clears them.
        QCOMPARE(CellColours(p.form), Cells(12));
    }

    void muteToggles()
    {
        Panel p;
        QVERIFY(p.form.Form_Load());
        p.form.Com_Mute_Click();
        QVERIFY(p.mm->Silent());
        QCOMPARE(p.form.mute->TextColour(), LampOn);
        p.form.Com_Mute_Click();
        QVERIFY(!p.mm->Silent());
        QCOMPARE(p.form.mute->TextColour(), QColor(0x808080));
    }

    void helpOpensTheProgramsHelpFile()
    {
        Panel p;
        // Called without Form_Load: the help file's path comes from the program's folder and not
        // from the remembered one.
        p.form.help_Click();
        QCOMPARE(p.dlg->HelpCommand, 3);
        QCOMPARE(p.dlg->HelpFile, ProgramFolder::Path() + "/audio.hlp");
    }

    void versionWindowIsModalBesideThePanel()
    {
        Panel p;
        QVERIFY(p.form.Form_Load());
        p.form.show();
        bool shownModal = false;
        QPoint shownAt;
        // ver_Click does not return until the window is dismissed, so the answer has to be ready
        // beforehand. What it sees is kept in the two locals above, because the window is hidden
        // again by the time they are checked.
        ModalAnswer answer([&](QWidget *modal) {
            auto *version = qobject_cast<Form3 *>(modal);
            // Inside the lambda a failed check leaves only the lambda, so the test goes on to the
            // checks after ver_Click.
            QVERIFY(version);
            shownModal = version->isVisible() && version->isModal();
            shownAt = version->pos();
            QTest::mouseClick(version->Command1, Qt::LeftButton);
        });
        p.form.ver_Click();
        // Checked first, as the values noted by the lambda mean nothing if it was not reached in
        // time.
        QVERIFY(!answer.timedOut());
        QVERIFY(shownModal);
        QCOMPARE(shownAt, p.form.pos() + QPoint(33, 33));
        QVERIFY(!p.form.VersionWindow()->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Shown again, it is the same window.
        Form3 *first = p.form.VersionWindow();
        ModalAnswer again([&](QWidget *modal) {
            QCOMPARE(modal, first);
            first->Command1->click();
        });
        p.form.ver_Click();
        QVERIFY(!again.timedOut());
        // Two showings must still leave a single window belonging to the form.
        QCOMPARE(p.form.findChildren<Form3 *>().size(), 1);
    }
};

// Supplies main(), which creates the QApplication before the test object, so the environment
// member is built with an application already there. The include below it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestForm1Panel)
#include "tst_form1_panel.moc"
