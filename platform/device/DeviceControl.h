#pragma once

#include "DeviceEngine.h"
#include "MediaControl.h"
#include "TransportBar.h"

#include <QTimer>

#include <functional>
#include <optional>

// Thread rule: GUI thread only; it waits there only in shutDown (at most its argument) and its destructor.
// The device control: the panel's properties and verbs, the transport bar's
// presses and the status pace, over the engine that holds the one open media
// device, a CD (CdDevice) or a media file (FileDevice).
class DeviceControl : public MediaControl
{
    Q_OBJECT

public:
    // Held, no medium is touched until releaseMedia: the start-up holds the media until the panel is up.
    explicit DeviceControl(DeviceEngine::Hold hold, QWidget *parent = nullptr);
    ~DeviceControl() override;

    // For tests, which have no sound card or display: the sinks that devices
    // opened from now on play into. An empty factory brings back the control's
    // own (autoaudiosink; ximagesink in a window of the video's own).
    void setSinkFactories(SinkFactory audio, SinkFactory video);
    // For tests: what finds discs from now on; empty brings back DiscFactory::open.
    void setDiscOpener(DeviceEngine::DiscOpener opener);
    void releaseMedia() { engine.releaseMedia(); }
    // Lets go of every device; false when a teardown outlasted `milliseconds` (see DeviceEngine::shutDown).
    bool shutDown(int milliseconds) { return engine.shutDown(milliseconds); }
    // For tests: the clock, in milliseconds, that times the user's Prev presses.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

    QString DeviceType() const override { return deviceType; }
    void setDeviceType(const QString &type) override { deviceType = type; }
    QString FileName() const override { return fileName; }
    void setFileName(const QString &path) override { fileName = path; }
    void setCommand(const QString &verb) override;
    int TimeFormat() const override { return timeFormat; }
    void setTimeFormat(int format) override;
    qint32 From() const override { return from.value_or(0); }
    void setFrom(qint32 value) override { from = value; }
    qint32 To() const override { return to.value_or(0); }
    void setTo(qint32 value) override { to = value; }
    qint32 Track() const override { return track; }
    void setTrack(qint32 value) override { track = value; }
    qint32 Tracks() const override;
    qint32 TrackLengthOf(qint32 track) const override;
    qint32 Position() const override;
    int Mode() const override;
    bool Silent() const override { return silent; }
    void setSilent(bool value) override;
    int UpdateInterval() const override { return statusTimer.isActive() ? statusTimer.interval() : 0; }
    void setUpdateInterval(int milliseconds) override;
    void Press(Button button) override;
    void InsertDisc(const QString &place) override { engine.insertDisc(place); }
    QString AlbumTitle() const override;
    QString AlbumPerformer() const override;
    QString TrackTitle(qint32 track) const override;
    QString TrackPerformer(qint32 track) const override;

private:
    void carryOut(const QString &verb);
    void pressed(Button button);
    void pressedPrev();
    // What every verb and press ends with: the range is forgotten, the buttons follow the device.
    void settle();
    void updateButtons();
    // The disc's table of contents, none for a file or without a disc, and one track of it.
    const DiscMedium::Toc *discToc() const;
    const DiscMedium::Track *discTrack(qint32 track) const;

    TransportBar *bar;
    DeviceEngine engine;
    QString deviceType;
    QString fileName;
    int timeFormat = FormatMilliseconds;
    std::optional<qint32> from;
    std::optional<qint32> to;
    qint32 track = 0;
    bool silent = false;
    QTimer statusTimer;
    Clock clock;
    std::optional<qint64> lastPrevPress;
};
