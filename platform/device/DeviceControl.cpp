#include "DeviceControl.h"

#include "CdDevice.h"
#include "FileDevice.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <chrono>

namespace {

// A second press of Prev within this time goes back a track.
constexpr qint64 PrevAgainMs = 3000;

constexpr std::array ButtonNames{"Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"};

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

GstElement *makeAudioSink()
{
    return gst_element_factory_make("autoaudiosink", nullptr);
}

GstElement *makeVideoSink()
{
    GstElement *window = gst_element_factory_make("ximagesink", nullptr);
    if (window && gst_element_set_state(window, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS) {
        gst_element_set_state(window, GST_STATE_NULL);
        return window;
    }
    if (window)
        gst_object_unref(window);
    // Without a display the picture has nowhere to go; the sound still plays in time.
    GstElement *nowhere = gst_element_factory_make("fakesink", nullptr);
    g_object_set(nowhere, "sync", TRUE, nullptr);
    return nowhere;
}

// A triangle in the box, its tip at the middle of the right or the left edge.
QPolygonF triangle(double left, double right, double top, double bottom, bool pointsRight)
{
    const double tip = pointsRight ? right : left, base = pointsRight ? left : right;
    return QPolygonF({QPointF(base, top), QPointF(tip, (top + bottom) / 2), QPointF(base, bottom)});
}

} // namespace

QIcon DeviceControl::symbol(Button button)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    switch (button) {
    case Prev:
        painter.drawRect(QRectF(3, 3, 2, 10));
        painter.drawPolygon(triangle(5, 13, 3, 13, false));
        break;
    case Next:
        painter.drawPolygon(triangle(3, 11, 3, 13, true));
        painter.drawRect(QRectF(11, 3, 2, 10));
        break;
    case Play:
        painter.drawPolygon(triangle(4, 13, 2, 14, true));
        break;
    case Pause:
        painter.drawRect(QRectF(4, 3, 3, 10));
        painter.drawRect(QRectF(9, 3, 3, 10));
        break;
    case Back:
        painter.drawPolygon(triangle(1, 8, 4, 12, false));
        painter.drawPolygon(triangle(8, 15, 4, 12, false));
        break;
    case Step:
        painter.drawPolygon(triangle(1, 8, 4, 12, true));
        painter.drawPolygon(triangle(8, 15, 4, 12, true));
        break;
    case Stop:
        painter.drawRect(QRectF(4, 4, 8, 8));
        break;
    case Record:
        painter.setBrush(QColor(0xC0, 0x10, 0x10));
        painter.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    case Eject:
        painter.drawPolygon(QPolygonF({QPointF(2, 9), QPointF(8, 3), QPointF(14, 9)}));
        painter.drawRect(QRectF(2, 11, 12, 2));
        break;
    }
    return QIcon(pixmap);
}

DeviceControl::DeviceControl(QWidget *parent)
    : MediaControl(parent)
    , audioSink(makeAudioSink)
    , videoSink(makeVideoSink)
    , clock(steadyMilliseconds)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(ButtonNames[i]));
        button->setToolTip(QLatin1String(ButtonNames[i]));
        button->setIcon(symbol(Button(i)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Tab reaches each button in turn; Space presses the focused one, and Enter too (the panel's key handler).
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QToolButton::clicked, this, [this, i] { pressed(Button(i)); });
        row->addWidget(button);
        buttons[i] = button;
    }
    connect(&statusTimer, &QTimer::timeout, this, &MediaControl::StatusUpdate);
    updateButtons();
}

DeviceControl::~DeviceControl() = default;

void DeviceControl::setSinkFactories(SinkFactory audio, SinkFactory video)
{
    audioSink = audio ? std::move(audio) : SinkFactory(makeAudioSink);
    videoSink = video ? std::move(video) : SinkFactory(makeVideoSink);
}

void DeviceControl::setClock(Clock value)
{
    clock = value ? std::move(value) : Clock(steadyMilliseconds);
}

void DeviceControl::setCommand(const QString &verb)
{
    carryOut(verb);
    settle();
}

void DeviceControl::settle()
{
    from.reset();
    to.reset();
    updateButtons();
}

void DeviceControl::carryOut(const QString &verb)
{
    const auto is = [&verb](const char *name) { return verb.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Open")) {
        openDevice();
        return;
    }
    if (!device)
        return;
    if (is("Close")) {
        device.reset();
        openDeviceKey.clear();
    } else if (is("Play")) {
        playRange();
    } else if (is("Stop")) {
        device->stop();
    } else if (is("Pause")) {
        device->pause();
    } else if (is("Prev")) {
        device->previousTrack(false);
    } else if (is("Next")) {
        device->nextTrack();
    } else if (is("Step")) {
        device->step(1);
    } else if (is("Back")) {
        device->step(-1);
    } else if (is("Eject")) {
        device->eject();
    }
}

void DeviceControl::openDevice()
{
    const bool disc = deviceType.compare(u"CDAudio", Qt::CaseInsensitive) == 0;
    const QString key =
        disc ? QStringLiteral("CDAudio") : deviceType.toLower() + u'\n' + QFileInfo(fileName).absoluteFilePath();
    // An ejected or changed disc is read again; anything else already open stays as it is.
    if (device && key == openDeviceKey && device->hasMedium() && !device->mediumChanged())
        return;
    device.reset();
    openDeviceKey.clear();
    if (disc)
        device = CdDevice::open(audioSink);
    else if (!fileName.isEmpty())
        device = FileDevice::open(deviceType, fileName, audioSink, videoSink);
    if (!device)
        return;
    openDeviceKey = key;
    timeFormat = device->naturalFormat();
    device->setMuted(silent);
    connect(device.get(), &MediaDevice::stateChanged, this, &DeviceControl::updateButtons);
}

void DeviceControl::playRange()
{
    std::optional<qint64> start, end;
    if (from && !(start = device->timeOf(*from, timeFormat)))
        return;
    if (to && !(end = device->timeOf(*to, timeFormat)))
        return;
    device->play(start, end);
}

void DeviceControl::pressed(Button button)
{
    switch (button) {
    case Prev:
        pressedPrev();
        break;
    case Next:
        setCommand(QStringLiteral("Next"));
        break;
    case Play:
        if (device && device->isPaused()) {
            device->resume();
            settle();
        } else {
            setCommand(QStringLiteral("Play"));
        }
        break;
    case Pause:
        emit PauseClick();
        setCommand(QStringLiteral("Pause"));
        break;
    case Back:
        setCommand(QStringLiteral("Back"));
        break;
    case Step:
        setCommand(QStringLiteral("Step"));
        break;
    case Stop:
        emit StopClick();
        setCommand(QStringLiteral("Stop"));
        break;
    case Eject:
        emit EjectClick();
        setCommand(QStringLiteral("Eject"));
        break;
    case Record:
        break;
    }
}

void DeviceControl::press(Button button)
{
    if (buttonOf(button)->isEnabled())
        pressed(button);
}

// Only the user's own presses count towards a second press: a handler's "Prev" never goes back a track.
void DeviceControl::pressedPrev()
{
    const qint64 now = clock();
    const bool again = lastPrevPress && now - *lastPrevPress < PrevAgainMs;
    lastPrevPress = now;
    if (device)
        device->previousTrack(again);
    settle();
}

void DeviceControl::updateButtons()
{
    const bool ready = device && device->hasMedium();
    const bool playing = ready && device->isPlaying();
    buttonOf(Prev)->setEnabled(ready);
    buttonOf(Next)->setEnabled(ready);
    buttonOf(Play)->setEnabled(ready && !playing);
    buttonOf(Pause)->setEnabled(playing);
    buttonOf(Back)->setEnabled(ready && !playing);
    buttonOf(Step)->setEnabled(ready && !playing);
    buttonOf(Stop)->setEnabled(playing || (ready && device->isPaused()));
    buttonOf(Record)->setEnabled(false);
    buttonOf(Eject)->setEnabled(ready && device->canEject());
}

void DeviceControl::setTimeFormat(int format)
{
    if (format != FormatMilliseconds && format != FormatTmsf)
        return;
    if (device && !device->hasFormat(format))
        return;
    timeFormat = format;
}

qint32 DeviceControl::Tracks() const
{
    return device ? device->tracks() : 0;
}

qint32 DeviceControl::TrackLength() const
{
    return device ? device->trackLength(track, timeFormat) : 0;
}

qint32 DeviceControl::Position() const
{
    return device ? device->position(timeFormat) : 0;
}

int DeviceControl::Mode() const
{
    return device ? device->mode() : ModeNotOpen;
}

void DeviceControl::setSilent(bool value)
{
    silent = value;
    if (device)
        device->setMuted(silent);
}

void DeviceControl::setUpdateInterval(int milliseconds)
{
    if (milliseconds > 0)
        statusTimer.start(milliseconds);
    else
        statusTimer.stop();
}
