/*
 * Drives the MPRIS player over a scripted media control and checks both what it reports and what
 * it makes the control do. For each test, init builds a fresh control, a DesktopLink over it and
 * finds the player inside that link; the test then writes a device state into the control, often
 * through PlayDisc or PlayFile, and calls the player. Disc places are packed as track, minute,
 * second and frame, 75 frames to a second, and file places are milliseconds, while the player
 * speaks microseconds, so many expected values are conversions. The bus test repeats the
 * essentials from a second connection.
 */
#include "PrivateBus.h"
#include "ScriptedControl.h"
#include "TestEnvironment.h"
#include "TestMedia.h"
#include "platform/Numbers.h"
#include "platform/desktop/DesktopLink.h"
#include "platform/desktop/MprisPlayer.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Numbers;
using Button = MediaControl::Button;

// Lets a QVariant hold a MediaArgument, which is how QSignalSpy keeps the arguments of the signals
// it records.
Q_DECLARE_METATYPE(MediaArgument)

namespace {

const QString Service = QLatin1String(DesktopLink::ServiceName);
const QString Path = QLatin1String(DesktopLink::ObjectPath);
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The signals a client of the bus receives.
class Listener : public QObject
{
    Q_OBJECT

public:
    // One entry for each PropertiesChanged signal, holding just the changed names with their
    // values, so the list's size counts announcements and an entry's keys tell what was announced.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

public slots:
    // The bus connection finds this slot by the signature written in SLOT(), so a change to its
    // name or parameter types must be made there too; otherwise connecting fails at run time, not
    // when compiling.
    void PropertiesChanged(const QString &, const QVariantMap &changed, const QStringList &)
    {
        changes.append(changed);
    }
    void Seeked(qlonglong position) { seeks.append(position); }
};

// A scripted control that moves as a device would on the verbs the adaptor gives
// directly, so a seek shows where the device went rather than what it was told.
class SeekingControl : public ScriptedControl
{
public:
    void setCommand(const QString &verb) override
    {
        // Taken before the base class handles the verb, since that call may change the mode and
        // both conditions below ask what it was beforehand.
        const int before = mode;
        ScriptedControl::setCommand(verb);
        // Playing starts at the From place, so a seek becomes visible in the position. After
        // Seek(2500000) on the disc, From is track 2 at 0:03.37 and the position becomes the same.
        if (verb == QLatin1String("Play") && before != ModeNotOpen)
            position = From();
        else if (verb == QLatin1String("Pause") && before == ModePlaying)
            mode = ModePaused;
    }
};

} // namespace

// The MPRIS adaptors over a scripted control: what they report, what their
// commands press and set, and what a client on a private bus sees.
class TestMpris : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Declared before desktop so that, if cleanup has not run, the link is still destroyed first;
    // it was built over a raw pointer to this control.
    std::unique_ptr<SeekingControl> control;
    std::unique_ptr<DesktopLink> desktop;
    // The three raw pointers own nothing. They are set anew by init and dangle once cleanup has
    // run.
    ScriptedControl *mm = nullptr;
    DesktopLink *link = nullptr;
    MprisPlayer *player = nullptr;

    // A 5-track disc, playing track 2 at 0:01.00; track 2 is 3:05 and 10 frames long.
    void PlayDisc()
    {
        mm->setTimeFormat(MediaControl::FormatTmsf);
        mm->tracks = 5;
        mm->mode = MediaControl::ModePlaying;
        // Lengths are keyed by track number and packed as minute, second and frame; the file case
        // below uses key 0 and milliseconds instead.
        mm->trackLengths = {{1, PackMsf(4, 0, 0)}, {2, PackMsf(3, 5, 10)}};
        mm->position = PackTmsf(2, 0, 1, 0);
        // A value the 5-track disc cannot reach by playing, so a later check for 7 proves that the
        // player put the panel's track back after using the control for its own queries.
        mm->setTrack(7); // what the panel last set
    }

    void PlayFile()
    {
        mm->setTimeFormat(MediaControl::FormatMilliseconds);
        mm->setFileName(QStringLiteral("/music/a tone.wav"));
        mm->tracks = 1;
        mm->mode = MediaControl::ModePlaying;
        mm->trackLengths = {{0, 3000}};
        mm->setTrack(0);
        mm->position = 1500;
    }

private slots:
    void init()
    {
        control = std::make_unique<SeekingControl>();
        desktop = std::make_unique<DesktopLink>(control.get());
        mm = control.get();
        link = desktop.get();
        // The player is a child object of the link and goes away with it, so it must never be
        // deleted here.
        player = link->findChild<MprisPlayer *>();
    }
    void cleanup()
    {
        // The link goes first because it works on the control; the other order would leave it with
        // a dangling pointer while it is being destroyed.
        desktop.reset();
        control.reset();
    }

    void statusFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("medium");
        QTest::newRow("not open") << int(MediaControl::ModeNotOpen) << "Stopped" << false;
        QTest::newRow("stopped") << int(MediaControl::ModeStopped) << "Stopped" << true;
        QTest::newRow("playing") << int(MediaControl::ModePlaying) << "Playing" << true;
        QTest::newRow("paused") << int(MediaControl::ModePaused) << "Paused" << true;
        // PlayDisc leaves 5 tracks on the control in every row, so HasMedium has to go by the
        // mode: an open tray has no medium whatever the track count says.
        QTest::newRow("tray open") << int(MediaControl::ModeOpen) << "Stopped" << false;
    }
    void statusFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, status);
        QFETCH(bool, medium);
        PlayDisc();
        // Set after PlayDisc, which itself puts the control in playing mode and would overwrite
        // the row's value.
        mm->mode = mode;
        QCOMPARE(player->PlaybackStatus(), status);
        QCOMPARE(player->HasMedium(), medium);
    }

    void aSeekKeepsTheStatusItInterrupts()
    {
        PlayDisc();
        mm->mode = MediaControl::ModePaused;
        // While the device is seeking, the status is the one last published, so each half of this
        // test publishes before it switches to seeking. Without the second publish the last check
        // would still get "Paused".
        player->PublishChanges();
        mm->mode = MediaControl::ModeSeeking;
        QCOMPARE(player->PlaybackStatus(), "Paused");
        mm->mode = MediaControl::ModePlaying;
        player->PublishChanges();
        mm->mode = MediaControl::ModeSeeking;
        QCOMPARE(player->PlaybackStatus(), "Playing");
    }

    void discMetadataUsesCdTextWhereThereIsSome_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("albumPerformer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("performer");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("shownArtist");
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << ""
                              << "Track 02"
                              << "";
        QTest::newRow("all") << "Album"
                             << "Band"
                             << "Song"
                             << "Singer"
                             << "Song"
                             << "Singer";
        // The two fallbacks differ: a missing title becomes "Track 02", the number padded to two
        // digits, while a missing track performer is replaced by the album's. With both performers
        // present, as in the "all" row, the track's own wins.
        QTest::newRow("album only") << "Album"
                                    << "Band"
                                    << ""
                                    << ""
                                    << "Track 02"
                                    << "Band";
        QTest::newRow("track only") << ""
                                    << ""
                                    << "Song"
                                    << "Singer"
                                    << "Song"
                                    << "Singer";
    }
    void discMetadataUsesCdTextWhereThereIsSome()
    {
        PlayDisc();
        QFETCH(QString, album);
        QFETCH(QString, albumPerformer);
        QFETCH(QString, title);
        QFETCH(QString, performer);
        QFETCH(QString, shownTitle);
        QFETCH(QString, shownArtist);
        mm->albumTitle = album;
        mm->albumPerformer = albumPerformer;
        mm->trackTitles[2] = title;
        mm->trackPerformers[2] = performer;

        const QVariantMap metadata = player->Metadata();
        QCOMPARE(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/vantrel_audio/disc/track2");
        QCOMPARE(metadata.value("xesam:title").toString(), shownTitle);
        QCOMPARE(metadata.value("xesam:trackNumber").toInt(), 2);
        // 3:05 and 10 frames are 185 * 75 + 10 = 13885 frames, which at 75 a second make 185133333
        // microseconds, the fraction cut off.
        QCOMPARE(metadata.value("mpris:length").toLongLong(), (185 * 75 + 10) * 1000000LL / 75);
        // Texts that are empty are left out of the map altogether, not sent as empty strings, so
        // presence is checked apart from the value.
        QCOMPARE(metadata.contains("xesam:album"), !album.isEmpty());
        QCOMPARE(metadata.value("xesam:album").toString(), album);
        QCOMPARE(metadata.contains("xesam:artist"), !shownArtist.isEmpty());
        if (!shownArtist.isEmpty())
            QCOMPARE(metadata.value("xesam:artist").toStringList(), QStringList{shownArtist});
        QVERIFY(!metadata.contains("xesam:url"));
        QCOMPARE(player->Position(), 1000000);
        // Reading a length leaves the track the panel set.
        QCOMPARE(mm->Track(), 7);
    }

    void fileMetadataNamesTheFile()
    {
        PlayFile();
        const QVariantMap metadata = player->Metadata();
        QCOMPARE(metadata.value("xesam:title").toString(), "a tone.wav");
        // The space in the name must be escaped in the URL, while the title above keeps the plain
        // file name without its folder.
        QCOMPARE(metadata.value("xesam:url").toString(), "file:///music/a%20tone.wav");
        // 3000 milliseconds from the control become 3000000 microseconds.
        QCOMPARE(metadata.value("mpris:length").toLongLong(), 3000000);
        QVERIFY(!metadata.contains("xesam:trackNumber"));
        QCOMPARE(player->Position(), 1500000);
    }

    void nothingOpenIsNoTrack()
    {
        mm->setTimeFormat(MediaControl::FormatTmsf);
        mm->mode = MediaControl::ModeStopped; // a drive with no disc
        const QVariantMap metadata = player->Metadata();
        // The track id is the one key still present when there is nothing to play; title, length
        // and the rest must be absent, not blank.
        QCOMPARE(metadata.keys(), QStringList{"mpris:trackid"});
        QCOMPARE(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(),
                 "/org/mpris/MediaPlayer2/TrackList/NoTrack");
        QCOMPARE(player->Position(), 0);
    }

    void volumeShowsSilence()
    {
        QCOMPARE(player->Volume(), 1.0);
        mm->setSilent(true);
        QCOMPARE(player->Volume(), 0.0);
    }

    void commandsPressTheTransportButtons_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<Button>>("presses");
        QTest::addColumn<QString>("status");
        const int playing = MediaControl::ModePlaying, paused = MediaControl::ModePaused,
                  stopped = MediaControl::ModeStopped;
        // A remote pause only pauses: the panel's reaction to its Pause button would play again first.
        QTest::newRow("PlayPause playing") << playing << "PlayPause" << QList<Button>{} << "Paused";
        QTest::newRow("PlayPause paused") << paused << "PlayPause" << QList{Button::Play} << "Paused";
        QTest::newRow("PlayPause stopped") << stopped << "PlayPause" << QList{Button::Play} << "Stopped";
        QTest::newRow("Play paused") << paused << "Play" << QList{Button::Play} << "Paused";
        QTest::newRow("Play playing") << playing << "Play" << QList<Button>{} << "Playing";
        QTest::newRow("Pause playing") << playing << "Pause" << QList<Button>{} << "Paused";
        QTest::newRow("Pause stopped") << stopped << "Pause" << QList<Button>{} << "Stopped";
        QTest::newRow("Stop") << playing << "Stop" << QList{Button::Stop} << "Playing";
        // The status column stays at the mode set beforehand for rows that press a button, because
        // a recorded press does not move the scripted device. Only the remote pause is carried out
        // directly and shows as "Paused".
        QTest::newRow("Next") << playing << "Next" << QList{Button::Next} << "Playing";
        QTest::newRow("Previous") << stopped << "Previous" << QList{Button::Prev} << "Stopped";
    }
    // A press is left to the panel's button, which the scripted control only records;
    // what the adaptor does itself shows in the status and the place.
    void commandsPressTheTransportButtons()
    {
        QFETCH(int, mode);
        QFETCH(QString, command);
        QFETCH(QList<Button>, presses);
        PlayDisc();
        mm->mode = mode;
        // Called by name, as a bus call would be, so the player's methods must keep these exact
        // names and stay invokable through the meta-object.
        QVERIFY(QMetaObject::invokeMethod(player, command.toLatin1().constData()));
        QCOMPARE(mm->presses, presses);
        QTEST(player->PlaybackStatus(), "status");
        // Holds for each row: neither a recorded press nor a direct pause may shift the place from
        // 0:01.00.
        QCOMPARE(player->Position(), 1000000);
    }

    void seekPlaysOnFromTheNewPlace_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qlonglong>("offset");
        QTest::addColumn<qint32>("from");
        QTest::addColumn<qlonglong>("position");
        const int playing = MediaControl::ModePlaying, paused = MediaControl::ModePaused;
        // From 1 s, 2.5 s forward is 3.5 s, or 262.5 frames. That is cut to 262, which is 3
        // seconds and 37 frames, and read back as 262 / 75 s = 3493333 microseconds, not 3500000.
        QTest::newRow("forward") << playing << 2500000LL << PackTmsf(2, 0, 3, 37) << 3493333LL;
        // 1 s less 5 s would be negative, so the seek stops at the start of track 2 and does not
        // run back into track 1.
        QTest::newRow("back past the start") << playing << -5000000LL << PackTmsf(2, 0, 0, 0) << 0LL;
        QTest::newRow("paused stays paused") << paused << 60000000LL << PackTmsf(2, 1, 1, 0) << 61000000LL;
    }
    void seekPlaysOnFromTheNewPlace()
    {
        QFETCH(int, mode);
        QFETCH(qlonglong, offset);
        QFETCH(qint32, from);
        QFETCH(qlonglong, position);
        PlayDisc();
        mm->mode = mode;
        // Remembered before the seek so that both the playing and the paused rows can demand the
        // same status afterwards.
        const QString status = player->PlaybackStatus();
        QSignalSpy seeked(player, &MprisPlayer::Seeked);
        player->Seek(offset);
        QCOMPARE(mm->From(), from);
        // The range ends with the current track, worked out from its length of 3:05.10, and not
        // with the disc.
        QCOMPARE(mm->To(), TrackEnd(2, PackMsf(3, 5, 10)));
        QCOMPARE(player->Position(), position);
        QCOMPARE(player->PlaybackStatus(), status);
        // One Seeked signal for each seek, however many commands the control needed to get there.
        QCOMPARE(seeked.size(), 1);
        QCOMPARE(mm->Track(), 7);
    }

    void seekOnAFileIsInMilliseconds()
    {
        PlayFile();
        player->Seek(-1000000);
        // 1500 ms less 1000000 microseconds, which is 1000 ms, leaves 500 ms; in this time format
        // From is a plain number and not a packed place.
        QCOMPARE(mm->From(), 500);
        QCOMPARE(player->Position(), 500000);
        QCOMPARE(player->PlaybackStatus(), "Playing");
    }

    void seekPastTheEndGoesToTheNextTrack()
    {
        PlayDisc();
        // 1 s + 200 s = 201 s, beyond the track's 185.13 s, so the request turns into a press of
        // Next.
        player->Seek(200000000);
        QCOMPARE(mm->presses, QList{Button::Next});
        QCOMPARE(player->Position(), 1000000); // the Next button moves it, not a seek
    }

    void setPositionOnlyForTheCurrentTrackAndWithinIt_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<qlonglong>("position");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("current") << "/org/vantrel_audio/disc/track2" << 10000000LL << true;
        QTest::newRow("another track") << "/org/vantrel_audio/disc/track3" << 10000000LL << false;
        // 186 s lies just beyond the track's 185.13 s. Unlike Seek, which would go on to the next
        // track, SetPosition ignores such a place, and a negative one is ignored too, not clamped
        // to 0.
        QTest::newRow("past the end") << "/org/vantrel_audio/disc/track2" << 186000000LL << false;
        QTest::newRow("negative") << "/org/vantrel_audio/disc/track2" << -1LL << false;
    }
    void setPositionOnlyForTheCurrentTrackAndWithinIt()
    {
        QFETCH(QString, track);
        QFETCH(qlonglong, position);
        QFETCH(bool, seeks);
        PlayDisc();
        player->SetPosition(QDBusObjectPath(track), position);
        // A refused request leaves the device at the 1 s where PlayDisc put it.
        QCOMPARE(player->Position(), seeks ? position : 1000000);
        QCOMPARE(player->PlaybackStatus(), "Playing");
        QVERIFY(mm->presses.isEmpty());
    }

    void aStoppedDeviceIsNotSeeked()
    {
        PlayDisc();
        mm->mode = MediaControl::ModeStopped;
        player->Seek(1000000);
        player->SetPosition(QDBusObjectPath("/org/vantrel_audio/disc/track2"), 0);
        QCOMPARE(player->PlaybackStatus(), "Stopped");
        QCOMPARE(player->Position(), 1000000);
    }

    void openUriPassesOnWhatItNames()
    {
        // Must come before the spy is made, so that the signal's argument type is known when the
        // spy records it.
        qRegisterMetaType<MediaArgument>();
        const QDir media(environment.MediaDir());
        QVERIFY(TestMedia::WriteStandardSet(media.path()));
        QSignalSpy opened(link, &DesktopLink::OpenRequested);
        // None of these may reach OpenRequested: a scheme that is not handled, a file that is not
        // there, and a disc image's raw data without its cue sheet.
        for (const QString &bad : {QStringLiteral("http://example.org/a.wav"), QStringLiteral("file:///nowhere.wav"),
                                   media.filePath("disc5.bin")})
            player->OpenUri(bad);
        player->OpenUri(QUrl::fromLocalFile(media.filePath("tune.mid")).toString());
        QVERIFY(opened.isEmpty()); // after the caller's reply
        // The request is emitted once the event loop runs. A count of exactly 1 also proves that
        // the three refused texts queued nothing.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
        const auto request = opened.first().first().value<MediaArgument>();
        QCOMPARE(request.kind, MediaArgument::Midi);
        QCOMPARE(request.path, media.filePath("tune.mid"));
    }

    // Over a private bus, as a client sees it.
    void onTheBus()
    {
        PrivateBus bus;
        QVERIFY2(bus.IsUp(), "dbus-daemon did not start");
        // Two separate connections, so that calls and signals between them really pass through the
        // bus daemon and arrive as they would in another program.
        QDBusConnection service = bus.Connect("service"), client = bus.Connect("client");
        QVERIFY(link->Publish(service));
        QVERIFY(client.interface()->isServiceRegistered(Service));
        DesktopLink rival(mm);
        // The first link already holds the service name, so a second one over the same control
        // must report failure.
        QVERIFY(!rival.Publish(bus.Connect("rival")));

        Listener listener;
        QVERIFY(client.connect(Service, Path, "org.freedesktop.DBus.Properties", "PropertiesChanged", &listener,
                               SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(client.connect(Service, Path, PlayerInterface, "Seeked", &listener, SLOT(Seeked(qlonglong))));

        // Changes are announced as the control says them, a burst of them once;
        // the refresh's status updates, and a change that changes no property, announce nothing.
        PlayDisc();
        mm->mode = MediaControl::ModeStopped;
        emit mm->StateChanged();
        emit mm->StateChanged();
        QTRY_COMPARE_WITH_TIMEOUT(listener.changes.size(), 1, 5000);
        // The first announcement carries both the status and the metadata; the later ones name
        // just the property that differs from what was last announced.
        QCOMPARE(listener.changes.last().value("PlaybackStatus").toString(), "Stopped");
        QVERIFY(listener.changes.last().contains("Metadata"));
        mm->mode = MediaControl::ModePlaying;
        emit mm->StatusUpdate();
        emit mm->StateChanged();
        QTRY_COMPARE_WITH_TIMEOUT(listener.changes.size(), 2, 5000);
        QCOMPARE(listener.changes.last().keys(), QStringList{"PlaybackStatus"});
        // Moving to track 3 changes the metadata but not the status, which is still playing.
        mm->position = PackTmsf(3, 0, 0, 0);
        emit mm->StatusUpdate();
        emit mm->StateChanged();
        QTRY_COMPARE_WITH_TIMEOUT(listener.changes.size(), 3, 5000);
        QCOMPARE(listener.changes.last().keys(), QStringList{"Metadata"});
        emit mm->StatusUpdate();
        emit mm->StateChanged();
        // The absence of a signal can only be shown by giving it time to arrive, hence a fixed
        // wait and not a QTRY.
        QTest::qWait(200);
        QCOMPARE(listener.changes.size(), 3);

        // The metadata's types, which clients rely on.
        QDBusMessage get = QDBusMessage::createMethodCall(Service, Path, "org.freedesktop.DBus.Properties", "Get")
                           << PlayerInterface << "Metadata";
        // The service lives in this same thread, so the event loop has to keep running during the
        // call. A plain blocking call would keep the service from answering until the timeout.
        const QDBusMessage reply = client.call(get, QDBus::BlockWithGui, 5000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // Get returns the value wrapped in a variant, and a map inside it arrives still marshalled
        // as a QDBusArgument. Its signature is read before the cast below unpacks it.
        const QDBusArgument raw = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        QCOMPARE(raw.currentSignature(), "a{sv}");
        const QVariantMap metadata = qdbus_cast<QVariantMap>(raw);
        QCOMPARE(metadata.value("mpris:trackid").userType(), qMetaTypeId<QDBusObjectPath>());
        QCOMPARE(metadata.value("mpris:length").userType(), QMetaType::LongLong);
        QCOMPARE(metadata.value("xesam:trackNumber").userType(), QMetaType::Int);

        // Puts the device back to 1 s in track 2, so that the seek by 1000000 has to be announced
        // as 2000000, the new absolute place and not the offset.
        mm->position = PackTmsf(2, 0, 1, 0);
        QDBusMessage seek = QDBusMessage::createMethodCall(Service, Path, PlayerInterface, "Seek") << 1000000LL;
        QCOMPARE(client.call(seek, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(listener.seeks, QList<qlonglong>{2000000}, 5000);

        QSignalSpy quit(link, &DesktopLink::QuitRequested);
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, "org.mpris.MediaPlayer2", "Quit");
        QCOMPARE(client.call(call, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
        // Quit only raises a request on the link, and the caller gets its reply; the test itself
        // goes on running.
        QTRY_COMPARE_WITH_TIMEOUT(quit.size(), 1, 5000);

        // QtDBus keeps named connections open until they are closed by name, so letting the local
        // variables go is not enough. They are closed before the private bus, declared first, is
        // destroyed.
        QDBusConnection::disconnectFromBus("service");
        QDBusConnection::disconnectFromBus("client");
        QDBusConnection::disconnectFromBus("rival");
    }
};

// The application object this creates supplies the event loop that the waiting checks and the bus
// connections depend on.
QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
