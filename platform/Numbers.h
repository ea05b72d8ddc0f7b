#pragma once

#include <QString>
#include <QtGlobal>

// The small number helpers every window shares. Packed time values are
// signed 32-bit; the arithmetic on them wraps instead of overflowing.
// Thread rule: any thread (the disc's and the devices' too); the helpers hold no state and never wait.
namespace Numbers {

// The last two characters of "0" followed by n's digits: 7 -> "07", 123 -> "23".
QString TwoDigits(qint64 n);

// Blanks skipped, then the longest run that reads as a decimal number
// (sign, digits, fraction); 0 when there is none.
double LeadingNumber(const QString &text);

// Byte k of a packed value, counted from the lowest.
int ByteOf(qint32 value, int k);

qint32 WrapAdd(qint32 a, qint32 b);
qint32 WrapMul(qint32 a, qint32 b);

// The end of track t under TMSF: its MSF length moved one byte up above the track byte.
qint32 TrackEnd(qint32 t, qint32 length);

// TrackEnd as the end of a play range: where it would leave the 32-bit range (a
// millisecond length of 2 h 19 min or more) it is the furthest end there is, so
// the range runs to the end of the media instead of ending before it starts.
qint32 PlayRangeEnd(qint32 t, qint32 length);

qint32 PackTmsf(int track, int minutes, int seconds, int frames);
qint32 PackMsf(int minutes, int seconds, int frames);

} // namespace Numbers
