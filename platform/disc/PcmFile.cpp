/*
 * Finds the samples in a WAVE file and reads them, or those of a raw range, straight from the
 * file. openWave walks the chunks, remembering the format and any 64-bit size, until the data
 * chunk fixes the byte range. From then on read only turns sample numbers into offsets within that
 * range.
 */
#include "PcmFile.h"

#include "DiscTime.h"

#include <QtEndian>

#include <cstring>
#include <utility>

namespace {

// Far more chunks than any WAVE file has before its audio.
constexpr int MaxChunks = 1000;

quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

// PCM, directly or as WAVE_FORMAT_EXTENSIBLE's subformat, at 44.1 kHz, 16 bits, two channels.
bool cdShaped(const QByteArray &format)
{
    if (format.size() < 16)
        return false;
    const char *f = format.constData();
    const quint16 tag = le16(f);
    // An extensible format has its real tag in the first two bytes of the subformat, at 24, so 26
    // bytes must be there.
    const bool pcm = tag == 1 || (tag == 0xFFFE && format.size() >= 26 && le16(f + 24) == 1);
    return pcm && le16(f + 2) == 2 && le32(f + 4) == DiscTime::SampleRate && le16(f + 14) == 16;
}

} // namespace

PcmFile::PcmFile(std::unique_ptr<ImageFile> file, qint64 offset, qint64 bytes, bool swapped)
    : file(std::move(file))
    , offset(offset)
    , bytes(bytes)
    , swapped(swapped)
{
}

std::unique_ptr<SampleFile> PcmFile::openWave(std::unique_ptr<ImageFile> file, const QString &path)
{
    char header[12];
    if (!file->readAt(header, 12, 0) || (std::memcmp(header, "RIFF", 4) != 0 && std::memcmp(header, "RF64", 4) != 0)
        || std::memcmp(header + 8, "WAVE", 4) != 0) {
        qWarning("CD: %s is no WAVE file", qPrintable(path));
        return nullptr;
    }
    QByteArray format;
    qint64 longDataSize = -1; // RF64's own size of the data chunk
    qint64 at = 12;
    // The bound keeps a file full of tiny or empty chunks from being walked to its end.
    for (int chunk = 0; chunk < MaxChunks; ++chunk) {
        char head[8];
        if (!file->readAt(head, 8, at))
            break;
        const qint64 size = le32(head + 4);
        const qint64 body = at + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // At most 40 bytes are kept, whatever size the chunk claims; cdShaped looks no further
            // than byte 25.
            format = QByteArray(int(std::min<qint64>(size, 40)), '\0');
            if (!file->readAt(format.data(), format.size(), body))
                break;
        } else if (std::memcmp(head, "ds64", 4) == 0) {
            char sizes[16];
            if (file->readAt(sizes, 16, body))
                longDataSize = qint64(qFromLittleEndian<quint64>(sizes + 8));
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The format is still empty if no 'fmt ' chunk came before the audio, and is refused
            // here too.
            if (!cdShaped(format)) {
                qWarning("CD: %s holds audio other than 44.1 kHz 16-bit stereo PCM", qPrintable(path));
                return nullptr;
            }
            // A 32-bit size of all ones gives way to the one from ds64, if that was read.
            const qint64 claimed = size == 0xFFFFFFFF && longDataSize >= 0 ? longDataSize : size;
            // Never negative, as the chunk's head was read up to body. A header that claims more
            // than the file holds is cut to what is there.
            const qint64 stored = std::min(claimed, file->size() - body);
            return std::make_unique<PcmFile>(std::move(file), body, stored - stored % 4, false);
        }
        // Chunks are padded to an even length: one of 15 bytes at 12 has its body at 20 and the
        // next chunk at 36.
        at = body + size + (size & 1);
    }
    qWarning("CD: %s has no audio chunk we can find", qPrintable(path));
    return nullptr;
}

bool PcmFile::read(qint64 first, qint64 count, char *data)
{
    // Checking against samples() keeps a read out of any chunks that follow the audio.
    if (first < 0 || count < 0 || first + count > samples() || !file->readAt(data, count * 4, offset + first * 4))
        return false;
    if (swapped) {
        for (qint64 i = 0; i + 1 < count * 4; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    return true;
}
