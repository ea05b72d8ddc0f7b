/*
 * Checks how text given to the program is turned into something playable, and how such text
 * travels over a local socket to a listening copy. The setup writes a folder of good, misnamed and
 * unusable media and makes it the current directory; the table-driven test reads each entry
 * through MediaArgument::Read and, where it is accepted, turns the result into a URI and reads it
 * again. The drive test does the same reading against a block device. The channel tests use
 * HandOffChannel alone, with text that need not name anything real.
 */
#include "TestEnvironment.h"
#include "TestMedia.h"
#include "platform/desktop/HandOffChannel.h"
#include "platform/desktop/MediaArgument.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

// What "open with" makes of its argument, and the channel that carries it
// from a second copy to the one that runs.
class TestMediaArgument : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Built from environment, so it has to stay declared after it: members are initialised in
    // order of declaration.
    QDir media{environment.MediaDir()};

private slots:
    // A failed check here keeps Qt Test from running the tests below, so they can rely on these
    // files being present.
    void initTestCase()
    {
        QVERIFY(TestMedia::WriteStandardSet(media.path()));
        QVERIFY(media.mkpath("a folder.wav"));
        // Contents and extension disagree on purpose: the copy must be read as a wave although its
        // name says MIDI.
        QVERIFY(QFile::copy(media.filePath("tone.wav"), media.filePath("really a wave.mid")));
        QVERIFY(QFile::copy(media.filePath("tune.mid"), media.filePath("日本語 曲.midi")));
        QVERIFY(TestMedia::WriteGarbage(media.filePath("garbage.wav")));
        QVERIFY(TestMedia::WriteEmpty(media.filePath("empty.avi")));
        QVERIFY(TestMedia::WriteWav(media.filePath("big.wav"), 100, TestMedia::WaveVariant::Rf64));
        QVERIFY(TestMedia::WriteMidi(media.filePath("tune.rmi"), 1, true));
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here, so a reader that opened it without looking at its type first would hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(media.filePath("pipe.wav")).constData(), 0600) == 0);
        // The "relative" row passes just "tone.wav", which resolves only from this folder and is
        // expected back as an absolute path.
        QVERIFY(QDir::setCurrent(media.path()));
    }

    void readsFilesByContentAndDiscs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind"); // -1: refused
        QTest::addColumn<QString>("path");
        const QString m = media.path() + u'/';
        QTest::newRow("wav") << m + "tone.wav" << int(MediaArgument::Wave) << m + "tone.wav";
        QTest::newRow("mid") << m + "tune.mid" << int(MediaArgument::Midi) << m + "tune.mid";
        QTest::newRow("avi") << m + "clip.avi" << int(MediaArgument::Video) << m + "clip.avi";
        QTest::newRow("a wave named .mid")
            << m + "really a wave.mid" << int(MediaArgument::Wave) << m + "really a wave.mid";
        QTest::newRow("rf64") << m + "big.wav" << int(MediaArgument::Wave) << m + "big.wav";
        QTest::newRow("midi in riff") << m + "tune.rmi" << int(MediaArgument::Midi) << m + "tune.rmi";
        QTest::newRow("relative") << "tone.wav" << int(MediaArgument::Wave) << m + "tone.wav";
        QTest::newRow("file URI") << QUrl::fromLocalFile(m + "日本語 曲.midi").toString(QUrl::FullyEncoded)
                                  << int(MediaArgument::Midi) << m + "日本語 曲.midi";
        QTest::newRow("cue") << m + "disc5.cue" << int(MediaArgument::Disc) << m + "disc5.cue";
        QTest::newRow("missing") << m + "none.wav" << -1 << "";
        QTest::newRow("garbage") << m + "garbage.wav" << -1 << "";
        QTest::newRow("empty") << m + "empty.avi" << -1 << "";
        QTest::newRow("folder") << m + "a folder.wav" << -1 << "";
        QTest::newRow("fifo") << m + "pipe.wav" << -1 << "";
        QTest::newRow("bin") << m + "disc5.bin" << -1 << "";
        QTest::newRow("character device") << "/dev/null" << -1 << "";
        QTest::newRow("other scheme") << "http://example.org/tone.wav" << -1 << "";
        QTest::newRow("remote file") << "file://host/tone.wav" << -1 << "";
        QTest::newRow("drive missing") << "cdda://nodrive" << -1 << "";
        QTest::newRow("no drive named") << "cdda://" << -1 << "";
        QTest::newRow("empty text") << "" << -1 << "";
        // The refusal may hold 200 characters at most, so it cannot quote this text in full.
        QTest::newRow("text longer than any path") << "file:///" + QString(100000, u'a') << -1 << "";
    }
    void readsFilesByContentAndDiscs()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, path);
        QString why;
        const std::optional<MediaArgument> media = MediaArgument::Read(text, why);
        // Kinds are zero or above, so -1 can stand for a refusal. A reason is given exactly when
        // there is no result.
        QCOMPARE(media.has_value(), kind >= 0);
        QCOMPARE(why.isEmpty(), kind >= 0);
        if (!media) {
            QVERIFY(!why.contains(u'\n'));
            QCOMPARE_LE(why.size(), 200);
            return;
        }
        QCOMPARE(int(media->kind), kind);
        QCOMPARE(media->path, path);
        // Handed over as a URI, it reads back the same.
        const std::optional<MediaArgument> again = MediaArgument::Read(media->Uri(), why);
        QVERIFY(again);
        QCOMPARE(again->path, path);
    }

    // A drive by cdda:, as the desktop names an audio CD, or by its device node.
    void readsDrives()
    {
        struct stat info;
        if (::stat("/dev/loop0", &info) != 0 || !S_ISBLK(info.st_mode))
            QSKIP("no block device to stand for a drive");
        // Four spellings of one drive, with and without the trailing slash or the /dev part, must
        // all come out as /dev/loop0.
        for (const QString &text : {QStringLiteral("cdda://loop0"), QStringLiteral("cdda://loop0/"),
                                    QStringLiteral("/dev/loop0"), QStringLiteral("cdda:///dev/loop0")}) {
            QString why;
            const std::optional<MediaArgument> media = MediaArgument::Read(text, why);
            QVERIFY2(media, qPrintable(text + ": " + why));
            QCOMPARE(media->kind, MediaArgument::Disc);
            QCOMPARE(media->path, "/dev/loop0");
        }
    }

    void channelCarriesAUri()
    {
        HandOffChannel channel;
        QVERIFY(channel.Listen("Test"));
        QSignalSpy received(&channel, &HandOffChannel::Received);
        QVERIFY(HandOffChannel::Send("Test", "file:///music/%E6%97%A5.wav"));
        // Waits with the event loop running for a single signal. The text must match what was
        // sent, its percent escapes still undecoded.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
        QCOMPARE(received.first().first().toString(), "file:///music/%E6%97%A5.wav");
    }

    void channelReplacesAStaleSocketAndDropsEndlessAndOverlongLines()
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/Stale.open";
        // A plain file left at the socket's path would make binding there fail, so Listen has to
        // clear it away first.
        QVERIFY(TestMedia::WriteEmpty(path));
        HandOffChannel channel;
        QVERIFY(channel.Listen("Stale"));
        QSignalSpy received(&channel, &HandOffChannel::Received);

        QLocalSocket endless;
        endless.connectToServer(path);
        QVERIFY(endless.waitForConnected(5000));
        // No newline ever comes, so the channel must hang up by itself rather than go on
        // collecting.
        endless.write(QByteArray(100000, 'x'));
        QTRY_COMPARE_WITH_TIMEOUT(endless.state(), QLocalSocket::UnconnectedState, 5000);
        // A line too long is dropped whole, not handed on cut short.
        QLocalSocket tooLong;
        tooLong.connectToServer(path);
        QVERIFY(tooLong.waitForConnected(5000));
        // This line does end, after 8 + 9000 characters, so it is its length alone that gets it
        // dropped.
        tooLong.write("file:///" + QByteArray(9000, 'x') + '\n');
        QTRY_COMPARE_WITH_TIMEOUT(tooLong.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(received.size(), 0);

        // The channel must still serve after both bad clients. A count of exactly 1 also shows
        // that nothing of theirs arrived late.
        QVERIFY(HandOffChannel::Send("Stale", "cdda://sr0"));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    }

    void sendingToNobodyFails() { QVERIFY(!HandOffChannel::Send("Nobody", "file:///tone.wav")); }
};

QTEST_MAIN(TestMediaArgument)
#include "tst_mediaargument.moc"
