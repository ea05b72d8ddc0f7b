#pragma once

#include "platform/device/MediaControl.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <functional>
#include <optional>

// The MPRIS player interface over the panel's device control. Its commands
// press the control's transport buttons, so each acts as the same press on
// the panel; Pause only pauses, without the panel's reaction to its button.
// It only reads the control: what the panel set stays as it was.
// Thread rule: GUI thread only.
class MprisPlayer : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(qlonglong Position READ Position)
    // Read-only: 0 while the control is silent, else 1. Muting stays the panel's MUTE button's.
    Q_PROPERTY(double Volume READ Volume)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ HasMedium)
    Q_PROPERTY(bool CanGoPrevious READ HasMedium)
    Q_PROPERTY(bool CanPlay READ HasMedium)
    Q_PROPERTY(bool CanPause READ HasMedium)
    Q_PROPERTY(bool CanSeek READ HasMedium)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    // What the player passes on; its signals would be the interface's, so these are callbacks.
    struct Link {
        std::function<void(const QString &interface, const QVariantMap &changed)> announce;
        std::function<void(const QString &uri)> open;
    };

    // `parent` is the object the player is published under.
    MprisPlayer(MediaControl *mm, QObject *parent, Link link);

    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    qlonglong Position() const;
    double Volume() const;
    double Rate() const { return 1.0; }
    bool HasMedium() const;
    bool CanControl() const { return true; }

    // From now on, announces each change of the control's state as it comes.
    void Listen();
    // Announces the properties that changed since the last call.
    void PublishChanges();

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    void OpenUri(const QString &Uri);

signals:
    void Seeked(qlonglong Position);

private:
    // The control's figures come packed as a disc's (TMSF), not in milliseconds.
    bool Tmsf() const;
    qint32 CurrentTrack() const;
    qint64 Length() const;
    QDBusObjectPath CurrentTrackId() const;
    // What the metadata is built from: the disc's text and a length may come after the track.
    struct MetadataSource {
        bool hasMedium;
        bool disc;
        qint32 track;
        qint32 tracks;
        QString fileName;
        qint64 length;
        QString caption;
        bool operator==(const MetadataSource &) const = default;
    };
    // What every published property is worked out from: while it stays the same, none changed.
    struct PropertySource {
        QString status;
        MetadataSource metadata;
        bool silent;
        bool operator==(const PropertySource &) const = default;
    };
    MetadataSource CurrentMetadataSource() const;
    QVariantMap FreshMetadata() const;
    void SeekTo(qint64 microseconds);
    void Press(MediaControl::Button button);
    // Changes come in bursts (a cell click stops, opens and plays): one announcement for each burst.
    void PublishSoon();

    MediaControl *const mm;
    const Link link;
    bool publishWaiting = false;
    QString reportedStatus = QStringLiteral("Stopped");
    QVariantMap published;
    std::optional<PropertySource> publishedFrom;
    // What Metadata last built, and what it was built from.
    mutable std::optional<MetadataSource> metadataFrom;
    mutable QVariantMap metadata;
};
