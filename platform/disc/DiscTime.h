#pragma once

#include <QString>
#include <QtGlobal>

// A CD's clock: 75 frames a second, a frame being one sector of 588 stereo
// samples. MSF is a time as minutes, seconds and frames, written mm:ss:ff in
// sheets and packed into bytes by Numbers.
// Thread rule: any thread; it holds no state and never waits.
class DiscTime
{
public:
    static constexpr int FramesPerSecond = 75;
    static constexpr int SamplesPerSector = 588;
    static constexpr int SectorBytes = SamplesPerSector * 4; // 16-bit stereo
    static constexpr int SampleRate = FramesPerSecond * SamplesPerSector;

    struct Msf {
        int minutes;
        int seconds;
        int frames;
        bool operator==(const Msf &) const = default;
    };
    static Msf split(qint64 frames);
    static qint64 framesOf(const Msf &msf);

    // mm:ss:ff as sheets write it, one to three digits of minutes and one or
    // two of seconds and frames, as frames; -1 when malformed or out of range.
    static int parse(const QString &text);
    // Two digits each, minutes more when there are more.
    static QString text(qint64 frames);

    static qint32 packedMsf(qint64 frames);
    static qint32 packedTmsf(int track, qint64 frames);
    // The frames an MSF stands for in bytes `first` to `first` + 2 of a packed value.
    static qint64 framesAt(qint32 packed, int first);

    // A frame's start, rounded down to the nanosecond; -1 before the first frame.
    static qint64 timeOfFrame(qint64 frame);
    // The frame a time falls in.
    static qint64 frameOfTime(qint64 time);
};
