/*
 * Presents the device as an MPRIS player, whose times are in microseconds. Getters work from the
 * device's present state, with the metadata cached. After Listen, changes of state or disc are
 * gathered into one queued PublishChanges, which announces the properties that differ from those
 * last published. Calls from the bus become button presses or device commands. Two cases run
 * through the code: a disc under TMSF, with packed times and many tracks, and other media, treated
 * as a single track in milliseconds.
 */
#include "MprisPlayer.h"

#include "platform/Numbers.h"
#include "platform/disc/DiscTime.h"

#include <QFileInfo>
#include <QUrl>

#include <utility>

using namespace Numbers;

namespace {

// A frame's start, rounded down to the microsecond.
qint64 MicrosecondsOfFrames(qint64 frames)
{
    return DiscTime::timeOfFrame(frames) / 1000;
}

} // namespace

MprisPlayer::MprisPlayer(MediaControl *mm, QObject *parent, Link link)
    : QDBusAbstractAdaptor(parent)
    , mm(mm)
    , link(std::move(link))
{
    setAutoRelaySignals(true);
}

void MprisPlayer::Listen()
{
    // Publish may run more than once; unique connections keep one change from arriving twice.
    connect(mm, &MediaControl::StateChanged, this, &MprisPlayer::PublishSoon, Qt::UniqueConnection);
    connect(mm, &MediaControl::DiscChanged, this, &MprisPlayer::PublishSoon, Qt::UniqueConnection);
}

void MprisPlayer::PublishSoon()
{
    // Further signals return here until the queued call has run, so a burst leads to one
    // publication.
    if (std::exchange(publishWaiting, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before publishing, so that a change made meanwhile queues another round.
            publishWaiting = false;
            PublishChanges();
        },
        Qt::QueuedConnection);
}

// Only the disc's device takes the TMSF time format.
bool MprisPlayer::Tmsf() const
{
    return mm->TimeFormat() == MediaControl::FormatTmsf;
}

bool MprisPlayer::HasMedium() const
{
    switch (mm->Mode()) {
    case MediaControl::ModeStopped:
    case MediaControl::ModePlaying:
    case MediaControl::ModeSeeking:
    case MediaControl::ModePaused:
        // A disc device without tracks has nothing to play, even in one of these modes.
        return !Tmsf() || mm->Tracks() > 0;
    default:
        return false;
    }
}

QString MprisPlayer::PlaybackStatus() const
{
    switch (mm->Mode()) {
    case MediaControl::ModePlaying:
        return QStringLiteral("Playing");
    case MediaControl::ModePaused:
        return QStringLiteral("Paused");
    // A seek neither starts nor ends play.
    case MediaControl::ModeSeeking:
        // The status last published stands, so a seek during play still reads "Playing".
        return reportedStatus;
    default:
        return QStringLiteral("Stopped");
    }
}

qint32 MprisPlayer::CurrentTrack() const
{
    return Tmsf() ? ByteOf(mm->Position(), 0) : 1;
}

qint64 MprisPlayer::Length() const
{
    if (Tmsf())
        return MicrosecondsOfFrames(DiscTime::framesAt(mm->TrackLengthOf(CurrentTrack()), 0));
    // Widened before multiplying: in 32 bits the microseconds would overflow after less than 36
    // minutes.
    return qint64(mm->TrackLength()) * 1000;
}

qlonglong MprisPlayer::Position() const
{
    if (!HasMedium())
        return 0;
    // A track length holds its time from byte 0; the position has the track there and its time
    // from byte 1.
    if (Tmsf())
        return MicrosecondsOfFrames(DiscTime::framesAt(mm->Position(), 1));
    return qint64(mm->Position()) * 1000;
}

double MprisPlayer::Volume() const
{
    // The device is either silent or not, so no volume in between is reported.
    return mm->Silent() ? 0.0 : 1.0;
}

QDBusObjectPath MprisPlayer::CurrentTrackId() const
{
    if (!HasMedium())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    if (Tmsf())
        return QDBusObjectPath(QStringLiteral("/org/vantrel_audio/disc/track%1").arg(CurrentTrack()));
    // A file name may hold characters that a D-Bus object path forbids, so its hash in hexadecimal
    // is used.
    return QDBusObjectPath(QStringLiteral("/org/vantrel_audio/file/f%1").arg(qHash(mm->FileName()), 0, 16));
}

QVariantMap MprisPlayer::Metadata() const
{
    // Asked on every refresh, twice a second, and it seldom changes.
    const MetadataSource now = CurrentMetadataSource();
    if (now != metadataFrom) {
        metadataFrom = now;
        metadata = FreshMetadata();
    }
    return metadata;
}

MprisPlayer::MetadataSource MprisPlayer::CurrentMetadataSource() const
{
    const bool medium = HasMedium();
    const qint32 track = CurrentTrack();
    const QString caption = Tmsf() ? mm->TrackCaption(track) : QString();
    // Without a medium the length counts as 0 and the device is not asked for it.
    return {medium, Tmsf(), track, mm->Tracks(), mm->FileName(), medium ? Length() : 0, caption};
}

QVariantMap MprisPlayer::FreshMetadata() const
{
    QVariantMap metadata{{QStringLiteral("mpris:trackid"), QVariant::fromValue(CurrentTrackId())}};
    if (!HasMedium())
        return metadata;
    // The C++ type decides the D-Bus type: MPRIS wants a 64-bit length and a 32-bit track number.
    metadata.insert(QStringLiteral("mpris:length"), qint64(Length()));
    if (!Tmsf()) {
        const QFileInfo file(mm->FileName());
        metadata.insert(QStringLiteral("xesam:title"), file.fileName());
        metadata.insert(QStringLiteral("xesam:url"),
                        QString::fromUtf8(QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded()));
        return metadata;
    }
    const qint32 track = CurrentTrack();
    metadata.insert(QStringLiteral("xesam:title"), mm->TrackCaption(track));
    metadata.insert(QStringLiteral("xesam:trackNumber"), int(track));
    const QString album = mm->AlbumTitle(), albumArtist = mm->AlbumPerformer();
    // A track that names no performer takes the album's.
    const QString artist = mm->TrackPerformer(track).isEmpty() ? albumArtist : mm->TrackPerformer(track);
    if (!album.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), album);
    // MPRIS expects artists as a list, so a single name goes in as a list of one.
    if (!albumArtist.isEmpty())
        metadata.insert(QStringLiteral("xesam:albumArtist"), QStringList{albumArtist});
    if (!artist.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    return metadata;
}

void MprisPlayer::PublishChanges()
{
    // A change of the position alone changes no property.
    const PropertySource from{PlaybackStatus(), CurrentMetadataSource(), mm->Silent()};
    if (from == publishedFrom)
        return;
    publishedFrom = from;
    const QVariantMap now{
        {QStringLiteral("PlaybackStatus"), PlaybackStatus()},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("Volume"), Volume()},
        {QStringLiteral("CanGoNext"), HasMedium()},
        {QStringLiteral("CanGoPrevious"), HasMedium()},
        {QStringLiteral("CanPlay"), HasMedium()},
        {QStringLiteral("CanPause"), HasMedium()},
        {QStringLiteral("CanSeek"), HasMedium()},
    };
    QVariantMap changed;
    // A property not published before compares as an invalid QVariant and so counts as changed.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    published = now;
    // PlaybackStatus answers with this during a seek, so the status carries over until the mode is
    // another.
    reportedStatus = now.value(QStringLiteral("PlaybackStatus")).toString();
    if (!changed.isEmpty())
        link.announce(QStringLiteral("org.mpris.MediaPlayer2.Player"), changed);
}

void MprisPlayer::Press(MediaControl::Button button)
{
    mm->Press(button);
}

void MprisPlayer::Play()
{
    // MPRIS wants Play to change nothing during play, so the button is left alone then.
    if (mm->Mode() != MediaControl::ModePlaying)
        Press(MediaControl::Button::Play);
}

void MprisPlayer::Pause()
{
    if (mm->Mode() == MediaControl::ModePlaying)
        mm->setCommand(QStringLiteral("Pause"));
}

void MprisPlayer::PlayPause()
{
    if (mm->Mode() == MediaControl::ModePlaying)
        Pause();
    else
        Press(MediaControl::Button::Play);
}

void MprisPlayer::Stop()
{
    Press(MediaControl::Button::Stop);
}

void MprisPlayer::Next()
{
    Press(MediaControl::Button::Next);
}

void MprisPlayer::Previous()
{
    Press(MediaControl::Button::Prev);
}

void MprisPlayer::Seek(qlonglong Offset)
{
    if (!HasMedium())
        return;
    // Going back 5 s from 3 s gives -2,000,000, raised to 0. A target past the end acts as Next,
    // as MPRIS asks.
    const qint64 target = std::max<qint64>(0, Position() + Offset);
    if (target > Length())
        Next();
    else
        SeekTo(target);
}

void MprisPlayer::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    // The id drops a late request meant for a track no longer current. A place outside the track
    // is ignored rather than clamped.
    if (HasMedium() && TrackId == CurrentTrackId() && Position >= 0 && Position <= Length())
        SeekTo(Position);
}

// Play goes on from the new place, or stays paused there; a stopped device
// keeps the start the panel gave it.
void MprisPlayer::SeekTo(qint64 microseconds)
{
    const int mode = mm->Mode();
    if (mode != MediaControl::ModePlaying && mode != MediaControl::ModePaused)
        return;
    if (Tmsf()) {
        const qint32 track = CurrentTrack();
        // The start has the track in its lowest byte and the time above it; frameOfTime takes
        // nanoseconds, hence the factor of 1000. The end lies in the same track, at its full
        // length.
        mm->setFrom(DiscTime::packedTmsf(track, DiscTime::frameOfTime(microseconds * 1000)));
        mm->setTo(TrackEnd(track, mm->TrackLengthOf(track)));
    } else {
        // Rounded down to the millisecond: 2,500,999 gives 2500.
        mm->setFrom(qint32(microseconds / 1000));
    }
    // The new start has to be set before Play is sent. A paused device is set playing too, then
    // paused again at the new place.
    mm->setCommand(QStringLiteral("Play"));
    if (mode == MediaControl::ModePaused)
        mm->setCommand(QStringLiteral("Pause"));
    // Clients learn of the jump from this signal, as PublishChanges does not send the position.
    emit Seeked(microseconds);
}

void MprisPlayer::OpenUri(const QString &Uri)
{
    // MPRIS gives this call no result, so a URI that cannot be opened is not reported to the
    // caller.
    link.open(Uri);
}
