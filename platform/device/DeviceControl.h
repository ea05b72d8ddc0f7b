#pragma once

#include "MediaControl.h"
#include "MediaDevice.h"

#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QToolButton;

// The device control: nine transport buttons over the one open media device,
// a CD (CdDevice) or a media file (FileDevice).
class DeviceControl : public MediaControl
{
    Q_OBJECT

public:
    explicit DeviceControl(QWidget *parent = nullptr);
    ~DeviceControl() override;

    // For tests, which have no sound card or display: the sinks that devices
    // opened from now on play into. An empty factory brings back the control's
    // own (autoaudiosink; ximagesink in a window of the video's own).
    void setSinkFactories(SinkFactory audio, SinkFactory video);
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
    qint32 TrackLength() const override;
    qint32 Position() const override;
    int Mode() const override;
    bool Silent() const override { return silent; }
    void setSilent(bool value) override;
    int UpdateInterval() const override { return statusTimer.isActive() ? statusTimer.interval() : 0; }
    void setUpdateInterval(int milliseconds) override;
    void press(Button button) override;
    // The disc's table of contents does not carry CD-Text yet: none is reported.
    QString AlbumTitle() const override { return {}; }
    QString AlbumPerformer() const override { return {}; }
    QString TrackTitle(qint32) const override { return {}; }
    QString TrackPerformer(qint32) const override { return {}; }

private:
    using enum Button;
    static constexpr int ButtonCount = int(Eject) + 1;

    // The usual media symbol of a button.
    static QIcon symbol(Button button);
    void carryOut(const QString &verb);
    void openDevice();
    void playRange();
    void pressed(Button button);
    void pressedPrev();
    // What every verb and press ends with: the range is forgotten, the buttons follow the device.
    void settle();
    void updateButtons();
    QToolButton *buttonOf(Button button) const { return buttons[size_t(button)]; }

    std::array<QToolButton *, ButtonCount> buttons{};
    QString deviceType;
    QString fileName;
    int timeFormat = FormatMilliseconds;
    std::optional<qint32> from;
    std::optional<qint32> to;
    qint32 track = 0;
    bool silent = false;
    QTimer statusTimer;
    SinkFactory audioSink;
    SinkFactory videoSink;
    Clock clock;
    std::optional<qint64> lastPrevPress;
    std::unique_ptr<MediaDevice> device;
    QString openDeviceKey; // what "Open" asked for when `device` was opened
};
