#pragma once

#include "MediaCodes.h"

#include <QString>
#include <QWidget>

// The multimedia device control as the windows see it: a strip of transport
// buttons plus properties and verbs addressing one open media device.
// Setting a property only stores it; setCommand carries a verb out at once.
// A verb that cannot be carried out changes nothing and reports nothing.
//
// Pulled and pushed: the panel reads the properties when StatusUpdate paces it
// and after its own verbs; nothing else polls. What the panel cannot see coming
// is pushed: DiscChanged and OpenFailed to the panel, StateChanged and
// DiscChanged to the desktop's sound menu (MPRIS), the button notifications
// to the panel. Reading a property never changes one.
class MediaControl : public QWidget, public MediaCodes
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual QString DeviceType() const = 0;
    virtual void setDeviceType(const QString &type) = 0;
    virtual QString FileName() const = 0;
    virtual void setFileName(const QString &path) = 0;

    // "Open", "Close", "Play", "Stop", "Prev", "Next", "Step", "Back", "Pause", "Eject".
    virtual void setCommand(const QString &verb) = 0;

    virtual int TimeFormat() const = 0;
    virtual void setTimeFormat(int format) = 0;
    virtual qint32 From() const = 0;
    virtual void setFrom(qint32 value) = 0;
    virtual qint32 To() const = 0;
    virtual void setTo(qint32 value) = 0;
    virtual qint32 Track() const = 0;
    virtual void setTrack(qint32 track) = 0;

    virtual qint32 Tracks() const = 0;
    // The length of track `track`, packed in the time format; 0 for a track that does not exist.
    virtual qint32 TrackLengthOf(qint32 track) const = 0;
    qint32 TrackLength() const { return TrackLengthOf(Track()); }
    virtual qint32 Position() const = 0;
    virtual int Mode() const = 0;

    virtual bool Silent() const = 0;
    virtual void setSilent(bool silent) = 0;
    virtual int UpdateInterval() const = 0;
    virtual void setUpdateInterval(int milliseconds) = 0;

    // A press of a transport button, as if the user had clicked it: nothing
    // while the button is disabled, else its notification and its action.
    virtual void Press(Button button) = 0;

    // A disc image (or another drive) goes in the drive: the disc CD audio reads until Eject.
    virtual void InsertDisc(const QString &place) = 0;

    // The disc's CD-Text; empty where the disc has none.
    virtual QString AlbumTitle() const = 0;
    virtual QString AlbumPerformer() const = 0;
    virtual QString TrackTitle(qint32 track) const = 0;
    virtual QString TrackPerformer(qint32 track) const = 0;

    // A track's title, "Track NN" where the disc names none.
    QString TrackCaption(qint32 track) const
    {
        const QString title = TrackTitle(track);
        return title.isEmpty() ? QStringLiteral("Track %1").arg(track, 2, 10, QLatin1Char('0')) : title;
    }

signals:
    void StatusUpdate();
    // The state, the track or the position (other than by the passing of time) changed, or the silence.
    void StateChanged();
    // The disc was read anew or went: what Tracks says of the CD may have changed.
    void DiscChanged();
    // An "Open" found nothing it could play, once its medium had been tried off
    // the GUI thread: no device is open.
    void OpenFailed();
    // Sent when the button is pressed, before the control carries out its own action.
    void PauseClick();
    void StopClick();
    void EjectClick();
};
