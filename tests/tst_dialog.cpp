/*
 * Drives a file dialog and a help window through their public fields and calls, first with
 * scripted answers and then with the real Qt windows. A temporary folder, filled once before the
 * first test, supplies the media and help files that later tests open. Real dialogs block their
 * caller, so the code that answers them has to be set up before ShowOpen() is called. Help windows
 * outlive the call that shows them; each test finds them among the application's top-level
 * widgets, and cleanup() deletes them so that the next test counts from none.
 */
#include "ModalAnswer.h"
#include "ScriptedDialog.h"
#include "platform/ProgramFolder.h"
#include "platform/dialog/CommonDialog.h"
#include "platform/dialog/HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {

// True only if the file opened and took every byte; a short write counts as failure. An existing
// file of that name is replaced.
bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// What a test saw of the file dialog when it first came up.
struct DialogSeen {
    QStringList nameFilters;
    QString directory;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;

    void note(QFileDialog *dialog)
    {
        // A filled directory marks the first look as taken, so a later call cannot overwrite it
        // with a state the test itself has changed.
        if (!directory.isEmpty())
            return;
        nameFilters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        fileMode = dialog->fileMode();
    }
};

QList<HelpWindow *> HelpWindows()
{
    QList<HelpWindow *> windows;
    // Hidden top-level widgets are listed too, so a window that was closed but not deleted is
    // still found. The one-window test relies on this.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *help = qobject_cast<HelpWindow *>(widget))
            windows.append(help);
    }
    return windows;
}

// A help page whose contents section comes after a long preface.
QByteArray LongHelpPage()
{
    // Eighty lines stand on each side of the heading: those before push it below the first
    // screenful, and those after leave room to scroll it to the top.
    QByteArray page = "<html><body><p>Preface</p>";
    for (int i = 0; i < 80; ++i)
        page += "<p>preface line " + QByteArray::number(i) + "</p>";
    page += "<h1><a name=\"contents\"></a>Contents</h1>";
    for (int i = 0; i < 80; ++i)
        page += "<p>body line " + QByteArray::number(i) + "</p>";
    return page + "</body></html>";
}

} // namespace

// Qt Test runs the private slots in the order declared. A failure in initTestCase() keeps the rest
// from running, so they need not check for the files again.
class TestDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        QVERIFY(WriteFile(folder.filePath("tone.wav"), "RIFF"));
        QVERIFY(WriteFile(folder.filePath("tune.mid"), "MThd"));
        QVERIFY(WriteFile(folder.filePath("long.hlp"), LongHelpPage()));
    }

    // Runs after each test function and each data row. The list is complete before the first
    // delete, so the walk over the widgets is not disturbed.
    void cleanup() { qDeleteAll(HelpWindows()); }

    void choiceSetsNameAndTitleCancelKeepsThem()
    {
        ScriptedDialog dialog;
        QCOMPARE(dialog.FileName, "");
        QCOMPARE(dialog.FileTitle, "");
        dialog.Filter = QString::fromUtf8("Wavﾌｧｲﾙ|*.wav");
        dialog.InitDir = "/music/";
        // One answer is used up per ShowOpen(), and an empty one cancels: the first call fails,
        // the second picks the file, and the third fails again.
        dialog.answers = {"", "/music/a b/tone.wav", ""};

        QVERIFY(!dialog.ShowOpen());
        QCOMPARE(dialog.FileName, "");
        QCOMPARE(dialog.FileTitle, "");

        QVERIFY(dialog.ShowOpen());
        QCOMPARE(dialog.FileName, "/music/a b/tone.wav");
        QCOMPARE(dialog.FileTitle, "tone.wav");
        // The panel keeps the folder as the name with the title cut off.
        QCOMPARE(dialog.FileName.chopped(dialog.FileTitle.size()), "/music/a b/");

        // Changed on the same object between two calls, to show that filter and folder are read
        // anew each time and that a cancel does not clear the earlier choice.
        dialog.Filter = "Video for Windows|*.avi";
        dialog.InitDir = "";
        QVERIFY(!dialog.ShowOpen());
        QCOMPARE(dialog.FileName, "/music/a b/tone.wav");
        QCOMPARE(dialog.FileTitle, "tone.wav");

        QVERIFY(!dialog.ShowOpen()); // no answers left: cancelled
        QCOMPARE(dialog.asked, 4);
        QCOMPARE(dialog.filtersAsked.at(1), QString::fromUtf8("Wavﾌｧｲﾙ|*.wav"));
        QCOMPARE(dialog.filtersAsked.at(2), "Video for Windows|*.avi");
        // The first two calls ran with the folder set and the last two after it was emptied; a
        // call that finds no answers left is recorded as well.
        QCOMPARE(dialog.foldersAsked, QStringList({"/music/", "/music/", "", ""}));
    }

    void realDialogOffersTheFilterInTheFolder()
    {
        CommonDialog dialog;
        dialog.Filter = QString::fromUtf8("Wavﾌｧｲﾙ|*.wav");
        dialog.InitDir = folder.path() + '/';
        const QString chosen = folder.filePath("tone.wav");
        DialogSeen seen;
        // Must exist before ShowOpen(), which returns only once the dialog is closed. A failed
        // check in here leaves only the callback, so the outer function repeats the important
        // checks on what was noted.
        ModalAnswer answer([&](QWidget *modal) {
            auto *shown = qobject_cast<QFileDialog *>(modal);
            QVERIFY(shown);
            seen.note(shown);
            // Typed into the name box: selectFile() leaves a box that has the focus alone.
            auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(chosen);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs and takes the typed name.
            static_cast<QDialog *>(shown)->accept(); // QFileDialog hides it
        });
        QVERIFY(dialog.ShowOpen());
        QVERIFY(!answer.timedOut());
        QCOMPARE(seen.nameFilters, QStringList{QString::fromUtf8("Wavﾌｧｲﾙ (*.wav)")});
        // InitDir ended in a slash; the absolute path the dialog reports has none.
        QCOMPARE(seen.directory, folder.path());
        QCOMPARE(seen.fileMode, QFileDialog::ExistingFile);
        QCOMPARE(dialog.FileName, chosen);
        QCOMPARE(dialog.FileTitle, "tone.wav");
    }

    void realDialogCancelledAndWithoutFolder()
    {
        CommonDialog dialog;
        dialog.FileName = "/before/tune.mid";
        dialog.FileTitle = "tune.mid";
        dialog.Filter = QString::fromUtf8("Midiｼｰｹﾝｻｰ|*.mid");
        dialog.InitDir = "";
        // With no folder given the dialog picks its own, not the program's.
        const QString previous = QDir::currentPath();
        // Makes the working folder differ from the program's folder, so the two checks on the
        // directory below can tell which one the dialog chose.
        QVERIFY(QDir::setCurrent(folder.path()));
        DialogSeen seen;
        ModalAnswer answer([&](QWidget *modal) {
            auto *shown = qobject_cast<QFileDialog *>(modal);
            QVERIFY(shown);
            seen.note(shown);
            shown->reject();
        });
        const bool chosen = dialog.ShowOpen();
        // Put back before any check can return early; otherwise a failure would leave the later
        // tests running in the temporary folder.
        QDir::setCurrent(previous);
        QVERIFY(!chosen);
        QVERIFY(!answer.timedOut());
        QCOMPARE(seen.directory, folder.path());
        QVERIFY(seen.directory != ProgramFolder::Path());
        QCOMPARE(dialog.FileName, "/before/tune.mid");
        QCOMPARE(dialog.FileTitle, "tune.mid");
    }

    void helpOpensAtContentsInOneWindow()
    {
        QWidget owner;
        CommonDialog dialog(&owner);
        dialog.HelpFile = folder.filePath("long.hlp");
        dialog.HelpCommand = 3;
        dialog.ShowHelp();
        QCOMPARE(HelpWindows().size(), 1);
        HelpWindow *help = HelpWindows().constFirst();
        QVERIFY(help->isVisible());
        QVERIFY(help->isWindow());
        QVERIFY(help->toPlainText().contains("body line 79"));
        QScrollBar *scroll = help->verticalScrollBar();
        const int contents = scroll->value();
        QVERIFY2(contents > 0, "scrolled past the preface to the contents");

        // Moves away from the contents and hides the window, so the next ShowHelp() has to do both
        // things again: show it and scroll back.
        scroll->setValue(scroll->maximum());
        help->close();
        dialog.ShowHelp();
        // Compares pointers: the very same window must return, not a second one with the same
        // text.
        QCOMPARE(HelpWindows(), QList<HelpWindow *>{help});
        QVERIFY(help->isVisible());
        QCOMPARE(scroll->value(), contents);

        // Any other command shows the page where the reader left it.
        scroll->setValue(scroll->maximum());
        dialog.HelpCommand = 0;
        dialog.ShowHelp();
        QCOMPARE(scroll->value(), scroll->maximum());
    }

    void unreadableHelpShowsOneLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << folder.filePath("missing.hlp");
        QTest::newRow("a folder") << folder.path();
        QTest::newRow("no name") << "";
        QTest::newRow("far too large") << folder.filePath("huge.hlp");
    }
    void unreadableHelpShowsOneLine()
    {
        QFETCH(QString, file);
        // Five mebibytes, written only for the row that needs them. The other rows name things
        // that are absent or cannot be read as a file.
        if (file.endsWith("huge.hlp"))
            QVERIFY(WriteFile(file, QByteArray(5 * 1024 * 1024, 'x')));
        CommonDialog dialog;
        dialog.HelpFile = file;
        dialog.HelpCommand = 3;
        dialog.ShowHelp();
        QCOMPARE(HelpWindows().size(), 1);
        HelpWindow *help = HelpWindows().constFirst();
        QVERIFY(help->isVisible());
        // One block means that the message stands alone, with no part of a page around it.
        QCOMPARE(help->document()->blockCount(), 1);
        QCOMPARE(help->toPlainText(), "The help file could not be read: " + file);
    }

    void junkHelpStillShows()
    {
        QByteArray junk;
        // 131 is odd, so the sequence passes through all 256 byte values before repeating: 7, 138,
        // 13 and so on, each value 16 times in 4096 bytes. It is the same on every run.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 131 + 7) % 256));
        QVERIFY(WriteFile(folder.filePath("junk.hlp"), junk + "<a href=\"#nowhere\">x</a><table><tr>"));
        CommonDialog dialog;
        dialog.HelpFile = folder.filePath("junk.hlp");
        dialog.HelpCommand = 3;
        dialog.ShowHelp();
        QVERIFY(HelpWindows().constFirst()->isVisible());
    }

    // The help file the build puts beside the program.
    void shippedHelpCoversThePanel()
    {
        CommonDialog dialog;
        dialog.HelpFile = ProgramFolder::Path() + "/audio.hlp";
        dialog.HelpCommand = 3;
        dialog.ShowHelp();
        HelpWindow *help = HelpWindows().constFirst();
        const QString text = help->toPlainText();
        QVERIFY2(!text.startsWith("The help file could not be read"), qPrintable(text.left(200)));
        // The contents come first, so the page is shown from its top.
        QVERIFY(text.trimmed().startsWith("Contents"));
        // The first heading sits below the document's margin, so scrolling to it may move the page
        // by up to that margin and still count as the top.
        QVERIFY(help->verticalScrollBar()->value() <= help->document()->documentMargin());
        for (const char *topic :
             {"POWER",  "DISC",       "AVI",     "MIDI",       "WAV",     "MUTE",
              "Vol",    "?",          "Prev",    "Next",       "Play",    "Pause",
              "Back",   "Step",       "Stop",    "Record",     "Eject",   "grey",
              "yellow", "light blue", "CDAudio", "track list", "version", "~/.config/VantrelAudio/VantrelAudio.ini",
              "top",    "Left",       "Dir",     "one copy"}) {
            QVERIFY2(text.contains(QLatin1String(topic)), topic);
        }

        // Every link of the contents leads somewhere on the page.
        QSet<QString> anchors;
        QStringList links;
        for (QTextBlock block = help->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                for (const QString &name : format.anchorNames())
                    anchors.insert(name);
                // A named target is an anchor as well but has no address, so only fragments with
                // one are counted as links.
                if (format.isAnchor() && !format.anchorHref().isEmpty())
                    links.append(format.anchorHref());
            }
        }
        QVERIFY(anchors.contains("contents"));
        // Guards the loop below, which would pass without checking anything if no links were
        // found.
        QVERIFY(links.size() >= 10);
        for (const QString &link : links) {
            QVERIFY2(link.startsWith('#'), qPrintable(link));
            // The leading # is dropped before the lookup: "#contents" is sought as "contents".
            QVERIFY2(anchors.contains(link.mid(1)), qPrintable(link));
        }
    }
};

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
