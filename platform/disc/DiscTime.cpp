/*
 * Converts between a count of CD frames, minutes:seconds:frames, packed MSF or TMSF values and
 * nanoseconds. Text and packed times go through the same pair, split to take a count apart and
 * framesOf to put it together, so the forms agree on the 75-frame second.
 */
#include "DiscTime.h"

#include "platform/Numbers.h"

#include <QRegularExpression>

#include <gst/gst.h>

namespace {

constexpr int FramesPerMinute = 60 * DiscTime::FramesPerSecond;

} // namespace

DiscTime::Msf DiscTime::split(qint64 frames)
{
    // Frame 4653 gives 4653 / 4500 = 1 minute, 62 % 60 = 2 seconds and 4653 % 75 = 3 frames.
    return {int(frames / FramesPerMinute), int(frames / FramesPerSecond % 60), int(frames % FramesPerSecond)};
}

qint64 DiscTime::framesOf(const Msf &msf)
{
    return qint64(msf.minutes) * FramesPerMinute + msf.seconds * FramesPerSecond + msf.frames;
}

int DiscTime::parse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{1,3}):(\d{1,2}):(\d{1,2})$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return -1;
    const Msf msf{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    if (msf.seconds >= 60 || msf.frames >= FramesPerSecond)
        return -1;
    // Three digits of minutes at most keep this within an int: 999:59:74 is frame 4499999.
    return int(framesOf(msf));
}

QString DiscTime::text(qint64 frames)
{
    const Msf msf = split(frames);
    return QString::asprintf("%02d:%02d:%02d", msf.minutes, msf.seconds, msf.frames);
}

qint32 DiscTime::packedMsf(qint64 frames)
{
    const Msf msf = split(frames);
    return Numbers::PackMsf(msf.minutes, msf.seconds, msf.frames);
}

qint32 DiscTime::packedTmsf(int track, qint64 frames)
{
    const Msf msf = split(frames);
    return Numbers::PackTmsf(track, msf.minutes, msf.seconds, msf.frames);
}

qint64 DiscTime::framesAt(qint32 packed, int first)
{
    return framesOf(
        {Numbers::ByteOf(packed, first), Numbers::ByteOf(packed, first + 1), Numbers::ByteOf(packed, first + 2)});
}

qint64 DiscTime::timeOfFrame(qint64 frame)
{
    return frame < 0 ? -1 : qint64(gst_util_uint64_scale(guint64(frame), GST_SECOND, FramesPerSecond));
}

// Frame 1 starts at 13333333 ns: times 75 and plus 74 that is 1000000049, so frame 1; one
// nanosecond earlier gives 999999974, still frame 0.
qint64 DiscTime::frameOfTime(qint64 time)
{
    // Floor, except that a frame's own start, short of the exact time by under 1 ns
    // (under 75 once multiplied), still maps onto that frame.
    return (time * FramesPerSecond + FramesPerSecond - 1) / GST_SECOND;
}
