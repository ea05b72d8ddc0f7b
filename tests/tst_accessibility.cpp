/*
 * Builds the player's windows and compares the names, roles, states and texts of their accessible
 * interfaces with what a user should hear. The tests make their own windows over a scripted
 * device, so they share only the interface factory that initTestCase installs before any widget is
 * queried. Tests of cells and lamps change the panel first, then deliver the posted events through
 * ApplyColours, and only then read the interfaces. Without that delivery they would read the state
 * from before the change.
 */
#include "ScriptedControl.h"
#include "ScriptedDialog.h"
#include "TestEnvironment.h"
#include "panel/Form1.h"
#include "panel/PanelColours.h"
#include "panel/ProcessSetup.h"
#include "platform/device/TransportBar.h"
#include "tracklist/Form2.h"
#include "version/Form3.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace PanelColours;

// What a screen reader learns of the windows through the interfaces Qt's AT-SPI
// bridge reads, against a scripted device. The events it passes on need the
// bridge itself: e2e_accessibility hears them.
class TestAccessibility : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    // `mm` is declared ahead of `form` because members are initialised in that order and the
    // form's constructor takes it. Tests use it to set the device's tracks and mode and to read
    // the verbs it was sent.
    struct Panel {
        ScriptedControl *mm = new ScriptedControl;
        Form1 form{mm, new ScriptedDialog};
    };

    // Qt keeps the interface in its own cache, so the caller must not delete it.
    static QAccessibleInterface *Reader(QObject *object) { return QAccessible::queryAccessibleInterface(object); }
    static QString Name(QObject *object) { return Reader(object)->text(QAccessible::Name); }

    // Colours take effect in a queued call.
    static void ApplyColours() { QCoreApplication::sendPostedEvents(); }

private slots:
    // The fields read as what they are through the process's own accessibility factory.
    void initTestCase() { ProcessSetup::Apply(); }

    void everyButtonHasAName()
    {
        Panel p;
        // The letters drawn on a button can differ from the member's name: comCD reads as DISC and
        // Command3 as MIDI.
        const QList<std::pair<QAbstractButton *, QString>> drawn{
            {p.form.power, "POWER"},  {p.form.comCD, "DISC"},    {p.form.comAVI, "AVI"},  {p.form.Command3, "MIDI"},
            {p.form.Command1, "WAV"}, {p.form.Com_Mute, "MUTE"}, {p.form.Com_Vol, "Vol"}, {p.form.Command2, "?"}};
        for (const auto &[button, name] : drawn) {
            QCOMPARE(Name(button), name);
            // Enter presses POWER, and the reader says so of it alone.
            QCOMPARE(Reader(button)->state().defaultButton, button == p.form.power);
        }
        // A button added to the form without an entry above fails here, so none can go unnamed
        // unnoticed.
        QCOMPARE(p.form.findChildren<QAbstractButton *>().size(), drawn.size());

        TransportBar bar;
        QStringList names;
        for (QAbstractButton *button : bar.findChildren<QAbstractButton *>()) {
            QCOMPARE(Reader(button)->role(), QAccessible::Button);
            names.append(Name(button));
        }
        // findChildren follows the child list, so this fixes the order of the buttons as well as
        // their names.
        QCOMPARE(names, QStringList({"Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"}));
    }

    // Cells read as buttons named for their tracks, and a press plays as a click does.
    void cellsAreTrackButtons()
    {
        Panel p;
        // Five tracks for sixteen cells: 1 to 5 have something to play, 6 to 16 do not. Names and
        // roles are the same for both kinds.
        p.mm->tracks = 5;
        p.mm->mode = MediaControl::ModeStopped;
        for (int n = 1; n <= 16; ++n) {
            QAccessibleInterface *cell = Reader(p.form.no[n]);
            QCOMPARE(cell->role(), QAccessible::Button);
            QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Track %1").arg(n));
            QCOMPARE(cell->actionInterface()->actionNames().first(), QAccessibleActionInterface::pressAction());
        }

        // Cell 9 lies past the five tracks and is pressed first. One Play after both presses, with
        // From at 2, shows that only cell 2 started anything.
        QSignalSpy clicked(p.form.no[9], &LcdField::Clicked);
        Reader(p.form.no[9])->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        Reader(p.form.no[2])->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(p.mm->verbs.count("Play"), 1);
        // A cell without a track takes the press as a click, which plays nothing.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(p.mm->From(), 2);
    }

    // The refresh's colours, whatever order they come in, are what the reader is told.
    void cellStatesFollowTheirColours()
    {
        Panel p;
        p.mm->tracks = 5;
        p.mm->mode = MediaControl::ModeStopped;
        // Makes one letter per cell, in order: C for checked, - for disabled, A for neither.
        // Checked is tested first and would hide a disabled state.
        auto states = [&p] {
            QString seen;
            for (int n = 1; n <= 16; ++n) {
                const QAccessible::State state = Reader(p.form.no[n])->state();
                seen += state.checked ? u'C' : state.disabled ? u'-' : u'A';
            }
            return seen;
        };
        ApplyColours();
        // The device already reports five tracks, but the cells stay disabled until
        // LightTrackCells has run.
        QCOMPARE(states(), "----------------");
        p.form.LightTrackCells();
        // Colours cell 2 over the lit row before the events are delivered. The result is A for 1,
        // 3, 4 and 5, C for 2, and eleven dashes for 6 to 16.
        p.form.no[2]->setBackgroundColour(CellCurrent);
        ApplyColours();
        QCOMPARE(states(), "ACAAA-----------");
        // Lighting again must also take the current mark off cell 2, so that only cell 4 ends up
        // checked.
        p.form.LightTrackCells();
        p.form.no[4]->setBackgroundColour(CellCurrent);
        ApplyColours();
        QCOMPARE(states(), "AAACA-----------");
        p.form.mm_EjectClick();
        ApplyColours();
        QCOMPARE(states(), "----------------");
    }

    void lampsSayWhetherTheyAreLit()
    {
        Panel p;
        ApplyColours();
        // The disc's lamp starts lit, the others as drawn.
        const QList<std::pair<LcdField *, QString>> lamps{{p.form.cdaudio, "CD lamp"},
                                                          {p.form.midi, "MIDI lamp"},
                                                          {p.form.avi, "AVI lamp"},
                                                          {p.form.wav, "WAV lamp"},
                                                          {p.form.mute, "MUTE lamp"}};
        for (const auto &[lamp, name] : lamps)
            QCOMPARE(Name(lamp), name + (lamp == p.form.cdaudio ? ", lit" : ", off"));

        // Lighting one source lamp puts out the one lit before, here the CD's. The mute lamp is no
        // source lamp: it is lit beside MIDI and goes out with a second click.
        p.form.LightSourceLamp(p.form.midi);
        p.form.Com_Mute_Click();
        ApplyColours();
        QCOMPARE(Name(p.form.cdaudio), "CD lamp, off");
        QCOMPARE(Name(p.form.midi), "MIDI lamp, lit");
        QCOMPARE(Name(p.form.mute), "MUTE lamp, lit");
        QCOMPARE(Name(p.form.avi), "AVI lamp, off");
        p.form.Com_Mute_Click();
        ApplyColours();
        QCOMPARE(Name(p.form.mute), "MUTE lamp, off");
    }

    void fieldsAreNamedAndRead()
    {
        Panel p;
        // Gives one field a known text. The others are compared with whatever they hold at the
        // start.
        p.form.Mode->setText(QStringLiteral("Mode  Play"));
        const QList<std::pair<LcdField *, QString>> fields{{p.form.Text1, "Track and time"},
                                                           {p.form.mmlen, "Track length"},
                                                           {p.form.Mode, "Mode"},
                                                           {p.form.mmfile, "File"}};
        for (const auto &[field, name] : fields) {
            QCOMPARE(Name(field), name);
            // The name says which field it is; the content comes separately, through the text
            // interface.
            QAccessibleTextInterface *text = Reader(field)->textInterface();
            QVERIFY(text);
            QCOMPARE(text->text(0, text->characterCount()), field->text());
        }
    }

    void trackListAndVersionWindowRead()
    {
        ScriptedControl mm;
        Form2 list(&mm, nullptr);
        // Tracks 1 and 5 leave a gap, so entries named by row instead of by track number would
        // give Track02 and fail.
        for (int i : {1, 5})
            list.AddTrack(i);
        QCOMPARE(Name(list.List1), "Track list");
        QAccessibleInterface *entries = Reader(list.List1);
        QStringList names;
        // A list's interface may have children other than its entries, so they are picked by role.
        for (int i = 0; i < entries->childCount(); ++i)
            if (entries->child(i)->role() == QAccessible::ListItem)
                names.append(entries->child(i)->text(QAccessible::Name));
        QCOMPARE(names, QStringList({"Track01", "Track05"}));

        Form3 version(nullptr);
        QCOMPARE(Name(version.Command1), "OK");
        QCOMPARE(Reader(version.Command1)->role(), QAccessible::Button);
        for (QLabel *label : {version.Label1, version.Label2, version.Label4, version.HP, version.Label5, version.MALE})
            QCOMPARE(Name(label), label->text());
    }
};

QTEST_MAIN(TestAccessibility)

#include "tst_accessibility.moc"
