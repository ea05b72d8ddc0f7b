/*
 * Reads numbers from text, formats them, and packs track and time values into 32 bits, one byte a
 * field, the first field lowest. WrapAdd and WrapMul work through quint32, where overflow wraps by
 * definition, and TrackEnd is built on them. PlayRangeEnd instead computes in 64 bits and clamps
 * to the 32-bit range.
 */
#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace Numbers {

QString TwoDigits(qint64 n)
{
    return (QStringLiteral("0") + QString::number(n)).right(2);
}

double LeadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    // A point counts once a digit follows it: "5." reads as 5, ".5" as 0.5.
    qsizetype end = i;
    if (i < text.size() && text[i] == u'.') {
        qsizetype j = i + 1;
        while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        if (j > i + 1)
            end = j;
    }
    // A sign or a point with no digit leaves the span empty.
    if (end == digitsStart)
        return 0.0;
    // Read twice a second by the refresh; the span holds only ASCII digits and a point.
    std::string digits;
    // from_chars accepts no plus sign, so the sign stays out of the span and is applied on return.
    for (qsizetype k = digitsStart; k < end; ++k)
        digits += char(text[k].unicode());
    double value = 0.0;
    // Out of range: too large when a digit before the point is not zero, else too small.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc::result_out_of_range)
        value = digits.find_first_not_of('0') < digits.find('.') ? std::numeric_limits<double>::infinity() : 0.0;
    return text[start] == u'-' ? -value : value;
}

int ByteOf(qint32 value, int k)
{
    // The mask drops the sign bits that the shift brings in: byte 3 of -1 is 255.
    return (value >> (8 * k)) & 255;
}

qint32 WrapAdd(qint32 a, qint32 b)
{
    return qint32(quint32(a) + quint32(b));
}

qint32 WrapMul(qint32 a, qint32 b)
{
    return qint32(quint32(a) * quint32(b));
}

qint32 TrackEnd(qint32 t, qint32 length)
{
    // Track 3 with a packed length of 2 gives 3 + 512 = 515.
    return WrapAdd(t, WrapMul(length, 256));
}

qint32 PlayRangeEnd(qint32 t, qint32 length)
{
    const qint64 end = qint64(t) + qint64(length) * 256;
    return qint32(std::clamp<qint64>(end, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

qint32 PackTmsf(int track, int minutes, int seconds, int frames)
{
    return qint32(quint32(track & 255) | quint32(minutes & 255) << 8 | quint32(seconds & 255) << 16
                  | quint32(frames & 255) << 24);
}

qint32 PackMsf(int minutes, int seconds, int frames)
{
    return PackTmsf(minutes, seconds, frames, 0);
}

} // namespace Numbers
