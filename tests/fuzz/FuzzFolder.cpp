/*
 * Fills one temporary folder with generated audio files and with whatever input it is handed. Path
 * makes the folder on first use, and both writers go through it, so they need no setup call. One
 * sample pattern feeds the raw, WAVE and FLAC files. A failed write ends the process through
 * qFatal, which the quiet log handler still prints.
 */
#include "FuzzFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <FLAC/stream_encoder.h>

#include <vector>

namespace {

// Left and right pairs in a CD sector: 44100 a second over 75 sectors a second.
constexpr int SectorSamples = 588;

// Stereo samples that differ from sector to sector, so a misplaced read shows.
std::vector<qint16> Samples(int sectors)
{
    std::vector<qint16> samples(size_t(sectors) * SectorSamples * 2);
    // Values stay within -10000 to 9999, so they fit 16 bits. A sector is 1176 values, so the
    // second starts at 1176 * 37 % 20000 - 10000 = -6488, the first at -10000.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(i * 37 % 20000 - 10000);
    return samples;
}

QByteArray LittleEndian(const std::vector<qint16> &samples)
{
    QByteArray bytes(qsizetype(samples.size() * 2), '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian(samples[i], bytes.data() + i * 2);
    return bytes;
}

void Save(const QString &path, const QByteArray &bytes)
{
    // WriteOnly truncates, so a short input leaves no tail of a longer one written before under
    // the same name.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("fuzz: cannot write %s", qPrintable(path));
}

QByteArray Wave(const QByteArray &pcm)
{
    QByteArray out("RIFF....WAVEfmt ");
    auto le32 = [&out](quint32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [&out](quint16 v) { out.append(reinterpret_cast<const char *>(&v), 2); };
    le32(16);
    le16(1);
    le16(2);
    le32(44100);
    le32(44100 * 4);
    le16(4);
    le16(16);
    out += "data";
    le32(quint32(pcm.size()));
    out += pcm;
    // Fills the four dots once the length is known; the RIFF size leaves out its own first 8
    // bytes. Two sectors make 4704 + 44 = 4748 bytes, so 4740 is stored.
    qToLittleEndian(quint32(out.size() - 8), out.data() + 4);
    return out;
}

// Settings must precede init, and finish comes last to flush the final block. The first failing
// step skips the rest.
void WriteFlac(const QString &path, const std::vector<qint16> &samples)
{
    FLAC__StreamEncoder *encoder = FLAC__stream_encoder_new();
    const unsigned frames = unsigned(samples.size() / 2);
    // libFLAC takes each sample as a 32-bit integer, whatever the bit depth.
    std::vector<FLAC__int32> wide(samples.begin(), samples.end());
    // Small blocks, so a read in the middle seeks between frames.
    const bool written =
        encoder && FLAC__stream_encoder_set_channels(encoder, 2)
        && FLAC__stream_encoder_set_bits_per_sample(encoder, 16) && FLAC__stream_encoder_set_sample_rate(encoder, 44100)
        && FLAC__stream_encoder_set_blocksize(encoder, 256)
        && FLAC__stream_encoder_set_total_samples_estimate(encoder, frames)
        && FLAC__stream_encoder_init_file(encoder, QFile::encodeName(path).constData(), nullptr, nullptr)
               == FLAC__STREAM_ENCODER_INIT_STATUS_OK
        && FLAC__stream_encoder_process_interleaved(encoder, wide.data(), frames)
        && FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    if (!written)
        qFatal("fuzz: cannot write %s", qPrintable(path));
}

void Quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(message));
        // Aborting makes a fatal message count as a crash of the target.
        abort();
    }
}

} // namespace

QString FuzzFolder::Path()
{
    static QTemporaryDir folder;
    // Runs once, after the folder above is built; later calls reuse both.
    static const bool ready = [] {
        qInstallMessageHandler(Quiet);
        return folder.isValid();
    }();
    if (!ready)
        qFatal("fuzz: no temporary folder");
    return folder.path();
}

QString FuzzFolder::Write(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = Path() + u'/' + name;
    Save(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return path;
}

void FuzzFolder::WriteAudioFiles()
{
    const QString folder = Path();
    Save(folder + QLatin1String("/a.bin"), LittleEndian(Samples(3)));
    Save(folder + QLatin1String("/a.wav"), Wave(LittleEndian(Samples(2))));
    WriteFlac(folder + QLatin1String("/a.flac"), Samples(2));
}
