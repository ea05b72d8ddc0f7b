#pragma once

#include "MediaDevice.h"

#include <QString>

#include <memory>

// A media file played by playbin: a WAV sound, a MIDI sequence or an AVI video,
// one track long, positions in milliseconds. A video shows in a window of its own.
class FileDevice : public MediaDevice
{
    Q_OBJECT

public:
    // `type` is "WaveAudio", "AVIVideo", or "" to let the file's content decide.
    // None when the file is missing, unreadable, corrupt or not of that type.
    static std::unique_ptr<FileDevice> open(const QString &type, const QString &path, const SinkFactory &audioSink,
                                            const SinkFactory &videoSink);

    bool hasFormat(int format) const override;
    int naturalFormat() const override;
    qint32 trackLength(qint32 track, int format) const override;
    qint32 position(int format) const override;
    std::optional<qint64> timeOf(qint32 value, int format) const override;

protected:
    qint64 steppedTime(qint64 time, int frames) const override;

private:
    explicit FileDevice(GstElement *playbin);
    bool readLength();
    void readFrameTime();

    qint64 length = 0;
    qint64 frameTime;
};
