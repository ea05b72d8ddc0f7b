/*
 * Builds test media, mostly from computed sine tones. The WAVE, MIDI and disc image writers
 * assemble a whole file in memory and pass it to WriteFile(), while FLAC goes through libFLAC and
 * AVI through a GStreamer pipeline. TrackFrequency() sets the pitch by track number, and
 * TrackSamples(), GapSamples() and SplitDiscSamples() return the audio the disc writers store, for
 * comparing with what is read back. Failure comes back as false or an empty path, and files
 * already written stay.
 */
#include "TestMedia.h"

#include "platform/disc/DiscTime.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <FLAC/stream_encoder.h>
#include <gst/gst.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace TestMedia {

namespace {

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void AppendLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void AppendLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void AppendBe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void AppendLe64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// Peaks at 12000, well inside 16 bits. Time is counted at SampleRate, so the same samples under a
// header that says 22050 Hz sound an octave lower.
double Sine(qint64 sample, double frequency)
{
    return 12000.0 * std::sin(2 * std::numbers::pi * frequency * sample / SampleRate);
}

// Interleaved 16-bit little-endian stereo samples of a sine, starting at phase 0.
QByteArray SinePcm(qint64 sampleFrames, double frequency)
{
    QByteArray pcm;
    pcm.reserve(sampleFrames * 4);
    for (qint64 i = 0; i < sampleFrames; ++i) {
        const auto v = qint16(std::lround(Sine(i, frequency)));
        AppendLe16(pcm, quint16(v));
        AppendLe16(pcm, quint16(v));
    }
    return pcm;
}

// G.711 mu-law: the biased magnitude becomes a 3-bit exponent, from its highest set bit, and the 4
// bits below that one. For 1000, the sum 1000 + 132 = 1132 has 1024 as its top bit, so the
// exponent is 3 and the next four bits are 1132 >> 6 & 15 = 1; 0x31 inverted is 0xCE.
char MuLaw(qint16 sample)
{
    constexpr int Bias = 0x84, Clip = 32635;
    const int sign = sample < 0 ? 0x80 : 0;
    // Clipping before the bias keeps the sum at 32767 or less, so bit 14 is the highest the search
    // must test. The bias alone sets bit 7, so a leading bit is sure to exist.
    const int magnitude = std::min(std::abs(int(sample)), Clip) + Bias;
    int exponent = 7;
    while (exponent > 0 && !(magnitude & (0x4000 >> (7 - exponent))))
        --exponent;
    return char(~(sign | exponent << 4 | (magnitude >> (exponent + 3) & 0x0F)));
}

// 16-bit stereo samples coded as `variant`.
QByteArray Coded(const QByteArray &pcm, WaveVariant variant)
{
    if (variant == WaveVariant::Pcm16 || variant == WaveVariant::Rf64 || variant == WaveVariant::Extensible)
        return pcm;
    QByteArray out;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const qint16 v = qFromLittleEndian<qint16>(pcm.constData() + i);
        // Scaled to -1 up to just under 1, so 16384 becomes 0.5, and written by its bit pattern to
        // fix the byte order.
        if (variant == WaveVariant::Float)
            AppendLe32(out, std::bit_cast<quint32>(float(v / 32768.0)));
        else if (variant == WaveVariant::Unsigned8)
            out.append(char(128 + std::lround(v / 256.0)));
        else
            out.append(MuLaw(v));
    }
    return out;
}

// The "fmt " chunk's body for `variant`, stereo.
QByteArray WaveFormat(WaveVariant variant, int sampleRate)
{
    const auto [tag, bits] = [variant]() -> std::pair<quint16, quint16> {
        switch (variant) {
        case WaveVariant::Float:
            return {3, 32};
        case WaveVariant::Unsigned8:
            return {1, 8};
        case WaveVariant::MuLaw:
            return {7, 8};
        case WaveVariant::Extensible:
            return {0xFFFE, 16};
        case WaveVariant::Pcm16:
        case WaveVariant::Rf64:
            break;
        }
        return {1, 16};
    }();
    QByteArray format;
    AppendLe16(format, tag);
    AppendLe16(format, 2);
    AppendLe32(format, quint32(sampleRate));
    // Bytes a second, then bytes a sample frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
    AppendLe32(format, quint32(sampleRate * 2 * bits / 8));
    AppendLe16(format, 2 * bits / 8);
    AppendLe16(format, bits);
    if (variant == WaveVariant::Extensible) {
        // Counts the extension after this field: 2 bytes of valid bits, 4 of channel mask and 16
        // of GUID. It brings the body from 16 bytes to 40.
        AppendLe16(format, 22);
        AppendLe16(format, bits); // valid bits
        AppendLe32(format, 0x3);  // front left, front right
        // KSDATAFORMAT_SUBTYPE_PCM
        format.append("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    }
    return format;
}

} // namespace

double TrackFrequency(int track)
{
    return 220.0 + 110.0 * track;
}

bool WriteWav(const QString &path, int milliseconds, double frequency)
{
    // Widened to 64 bits first: 49 seconds times 44100 would overflow an int. A part of a sample
    // frame is dropped, so 1 ms gives 44.
    return WriteWave(path, SinePcm(qint64(milliseconds) * SampleRate / 1000, frequency));
}

bool WriteWave(const QString &path, const QByteArray &pcm, WaveVariant variant, int sampleRate)
{
    const QByteArray samples = Coded(pcm, variant);
    const QByteArray format = WaveFormat(variant, sampleRate);
    const bool rf64 = variant == WaveVariant::Rf64;
    QByteArray body("WAVE");
    if (rf64) {
        // The real sizes live here; the 32-bit fields hold 0xFFFFFFFF.
        body.append("ds64");
        AppendLe32(body, 28);
        // Must add up to the final length of `body`: WAVE 4, this chunk 36, fmt with its 8-byte
        // header, LIST 14 with its pad, then the data header and samples. Change it along with the
        // chunks.
        AppendLe64(body, quint64(4 + 36 + 8 + format.size() + 14 + 8 + samples.size()));
        AppendLe64(body, quint64(samples.size()));
        AppendLe64(body, quint64(pcm.size() / 4));
        AppendLe32(body, 0);
    }
    body.append("fmt ");
    AppendLe32(body, quint32(format.size()));
    body.append(format);
    // An odd-sized chunk, padded, before the audio.
    body.append("LIST");
    // The size leaves out the pad byte, so a reader has to round 5 up to 6 to find the data chunk.
    AppendLe32(body, 5);
    body.append("INFO!", 5);
    body.append('\0');
    body.append("data");
    AppendLe32(body, rf64 ? 0xFFFFFFFF : quint32(samples.size()));
    body.append(samples);
    QByteArray out(rf64 ? "RF64" : "RIFF");
    AppendLe32(out, rf64 ? 0xFFFFFFFF : quint32(body.size()));
    return WriteFile(path, out + body);
}

bool WriteWav(const QString &path, int milliseconds, WaveVariant variant)
{
    return WriteWave(path, SinePcm(qint64(milliseconds) * SampleRate / 1000, 440.0), variant);
}

bool WriteFlac(const QString &path, const QByteArray &pcm, int sampleRate)
{
    FLAC__StreamEncoder *encoder = FLAC__stream_encoder_new();
    const qint64 samples = pcm.size() / 4;
    // Settings go in before the encoder is opened, since libFLAC refuses them afterwards; the
    // chain stops at the first failure.
    bool ok = encoder && FLAC__stream_encoder_set_channels(encoder, 2)
              && FLAC__stream_encoder_set_bits_per_sample(encoder, 16)
              && FLAC__stream_encoder_set_sample_rate(encoder, unsigned(sampleRate))
              && FLAC__stream_encoder_set_total_samples_estimate(encoder, FLAC__uint64(samples))
              && FLAC__stream_encoder_init_file(encoder, QFile::encodeName(path).constData(), nullptr, nullptr)
                     == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> interleaved(size_t(samples) * 2);
    for (size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = qFromLittleEndian<qint16>(pcm.constData() + i * 2);
    ok = ok && FLAC__stream_encoder_process_interleaved(encoder, interleaved.data(), unsigned(samples));
    // Finishing comes before the look at `ok`, so an encoder that failed midway is still closed.
    // It also writes out the last block, so its own result counts.
    ok = encoder && FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    return ok;
}

// One and a half times the track's own pitch: the gap before track 2 is at 660 Hz, between track 1
// at 330 and track 2 at 440.
QByteArray GapSamples(int track, int frames)
{
    return SinePcm(qint64(frames) * DiscTime::SamplesPerSector, TrackFrequency(track) * 1.5);
}

// The reference for WriteSplitDisc(): the same pieces in playing order, with Left gaps as zero
// bytes. The tones and the 1000 Hz tail must match there.
QByteArray SplitDiscSamples(const QList<int> &frames, int gapFrames, GapStyle style, int tailSamples)
{
    QByteArray disc;
    for (int n = 1; n <= frames.size(); ++n) {
        if (n > 1)
            disc += style == GapStyle::Left ? QByteArray(gapFrames * DiscTime::SectorBytes, '\0')
                                            : GapSamples(n, gapFrames);
        disc += TrackSamples(n, frames[n - 1]);
    }
    return disc + SinePcm(tailSamples, 1000.0);
}

// Grows the CUE text and the audio side by side, reading each index from a file's length at that
// moment, so the order of the appends sets the positions. `frames` must not be empty, as the tail
// goes to the last file.
QString WriteSplitDisc(const QString &folder, const QString &base, const QList<int> &frames, int gapFrames,
                       GapStyle style, bool flac, int tailSamples)
{
    const QDir dir(folder);
    const QString suffix = flac ? QStringLiteral(".flac") : QStringLiteral(".wav");
    const QString type = flac ? QStringLiteral("FLAC") : QStringLiteral("WAVE");
    QList<QByteArray> files(style == GapStyle::OneFile ? 1 : frames.size());
    QString cue = QStringLiteral("REM GENRE Test\nTITLE \"Split\"\n");
    // Also the source of the names on disk, cut from between the quotes below, so `base` must not
    // hold a quote.
    const auto fileLine = [&](int n) {
        return QStringLiteral("FILE \"%1 %2%3\" %4\n").arg(base).arg(n, 2, 10, QLatin1Char('0')).arg(suffix, type);
    };
    for (int n = 1; n <= frames.size(); ++n) {
        const QByteArray gap = n > 1 ? GapSamples(n, gapFrames) : QByteArray();
        const QByteArray audio = TrackSamples(n, frames[n - 1]);
        QByteArray &own = files[style == GapStyle::OneFile ? 0 : n - 1];
        // Here the FILE line waits: INDEX 00 lies in the file before, so it has to come ahead of
        // the new FILE line, and INDEX 01 after it.
        if (style == GapStyle::Appended && n > 1) {
            files[n - 2] += gap;
        } else if (style == GapStyle::Left || style == GapStyle::Appended) {
            cue += fileLine(n);
        } else if (n == 1 || style == GapStyle::Prepended) {
            cue += fileLine(style == GapStyle::OneFile ? 1 : n);
        }
        cue += QString::asprintf("  TRACK %02d AUDIO\n    TITLE \"Track %d\"\n", n, n);
        if (n > 1 && style == GapStyle::Left)
            cue += QStringLiteral("    PREGAP ") + DiscTime::text(gapFrames) + QLatin1Char('\n');
        if (n > 1 && style != GapStyle::Left) {
            // An appended gap is already in the file and is taken off again. With tracks of 300
            // and 200 frames and a gap of 150, Appended has 450 - 150 = 300, or 00:04:00; OneFile
            // has 300 as well, its gap not yet added; Prepended has 0.
            const QByteArray &gapFile = style == GapStyle::Appended ? files[n - 2] : own;
            const int gapStart =
                int(gapFile.size() / DiscTime::SectorBytes) - (style == GapStyle::Appended ? gapFrames : 0);
            cue += QStringLiteral("    INDEX 00 ") + DiscTime::text(gapStart) + QLatin1Char('\n');
            if (style == GapStyle::Appended)
                cue += fileLine(n);
            // Added between the two indexes, so the length gives the gap's start above and the
            // track's start below: 300, then 450 in OneFile.
            if (style != GapStyle::Appended)
                own += gap;
        }
        cue += QStringLiteral("    INDEX 01 ") + DiscTime::text(int(own.size() / DiscTime::SectorBytes))
               + QLatin1Char('\n');
        own += audio;
    }
    // Comes after the last index, so it moves no position and only the final file can end inside a
    // sector.
    files.last() += SinePcm(tailSamples, 1000.0);
    for (int f = 0; f < files.size(); ++f) {
        const QString path = dir.filePath(fileLine(f + 1).section(QLatin1Char('"'), 1, 1));
        if (!(flac ? WriteFlac(path, files[f]) : WriteWave(path, files[f])))
            return {};
    }
    const QString cuePath = dir.filePath(base + QStringLiteral(".cue"));
    return WriteFile(cuePath, cue.toUtf8()) ? cuePath : QString();
}

// Each event starts with its delta time, so a note is 9 bytes and the default four make a track of
// 7 + 3 + 36 + 4 = 50. Lengths are passed to append() because the strings hold zero bytes.
bool WriteMidi(const QString &path, int notes, bool inRiff)
{
    QByteArray track;
    // Tempo 500000 us per quarter (120 bpm), then program 1 (piano) on channel 0.
    track.append("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    track.append("\x00\xC0\x00", 3);
    static const char pitches[] = {60, 64, 67, 72};
    // The four pitches repeat. A note goes off 480 ticks after it starts, 3 * 128 + 96 in the
    // two-byte form, half a second at this tempo.
    for (int i = 0; i < notes; ++i) {
        const char pitch = pitches[i % 4];
        track.append('\x00');
        track.append('\x90');
        track.append(pitch);
        track.append('\x64');
        // 480 ticks = one quarter, as a variable-length quantity (0x83 0x60).
        track.append("\x83\x60", 2);
        track.append('\x80');
        track.append(pitch);
        track.append('\x00');
    }
    track.append("\x00\xFF\x2F\x00", 4);

    QByteArray out("MThd");
    AppendBe32(out, 6);
    out.append("\x00\x00\x00\x01\x01\xE0", 6); // format 0, one track, 480 ticks a quarter
    out.append("MTrk");
    AppendBe32(out, quint32(track.size()));
    out.append(track);
    if (!inRiff)
        return WriteFile(path, out);
    QByteArray riff("RIFF");
    // RMID, data and the inner size make the 12: 72 bytes of MIDI give 84. RIFF sizes are
    // little-endian around the big-endian MIDI.
    AppendLe32(riff, quint32(12 + out.size()));
    riff.append("RMIDdata");
    AppendLe32(riff, quint32(out.size()));
    riff.append(out);
    return WriteFile(path, riff);
}

bool WriteAvi(const QString &path, int milliseconds, bool withSound)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    // The counts make the sources end by themselves: 2000 ms is 50 pictures and 200 sound buffers
    // of 441 samples, 10 ms each. Without an end no EOS would come.
    const int videoFrames = milliseconds * 25 / 1000;
    const int audioBuffers = milliseconds / 10;
    QString description =
        QStringLiteral("videotestsrc num-buffers=%1 ! video/x-raw,width=160,height=120,framerate=25/1 ! jpegenc ! "
                       "avimux name=mux ! filesink name=out ")
            .arg(videoFrames);
    if (withSound)
        description += QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=441 freq=440 ! "
                                      "audio/x-raw,rate=44100,channels=2,format=S16LE ! mux.")
                           .arg(audioBuffers);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // Set as a property, so spaces or quotes in the path need no escaping for the parser.
    g_object_set(sink, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Blocks until EOS at the sink tells that the muxer's output is complete, or for 30 seconds; a
    // timeout gives null and counts as failure.
    GstMessage *message =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// Phase starts at 0 for each track, so a shorter request is the beginning of a longer one and
// matches what WriteDiscImage() stores for that audio track.
QByteArray TrackSamples(int track, int frames)
{
    return SinePcm(qint64(frames) * DiscTime::SamplesPerSector, TrackFrequency(track));
}

QString WriteDiscImage(const QString &folder, const QString &base, const QList<DiscTrack> &tracks)
{
    const QString binName = base + QStringLiteral(".bin");
    QByteArray bin;
    QString cue = QStringLiteral("FILE \"%1\" BINARY\n").arg(binName);
    int start = 0;
    for (int i = 0; i < tracks.size(); ++i) {
        const int number = i + 1;
        const DiscTrack &t = tracks[i];
        cue += QString::asprintf("  TRACK %02d %s\n    INDEX 01 ", number, t.data ? "MODE1/2352" : "AUDIO")
               + DiscTime::text(start) + QLatin1Char('\n');
        if (t.data) {
            // Mode 1 sectors: sync pattern, header, zero user data.
            for (int f = 0; f < t.frames; ++f) {
                QByteArray sector(DiscTime::SectorBytes, '\0');
                sector[0] = '\x00';
                for (int k = 1; k <= 10; ++k)
                    sector[k] = '\xFF';
                // Addresses on a disc run 150 frames, two seconds, ahead of the image: the first
                // sector says 00:02:00.
                const int address = start + f + 150;
                auto bcd = [](int v) { return char((v / 10) << 4 | (v % 10)); };
                const DiscTime::Msf msf = DiscTime::split(address);
                sector[12] = bcd(msf.minutes);
                sector[13] = bcd(msf.seconds);
                sector[14] = bcd(msf.frames);
                sector[15] = 1;
                bin.append(sector);
            }
        } else {
            bin.append(SinePcm(qint64(t.frames) * DiscTime::SamplesPerSector, TrackFrequency(number)));
        }
        start += t.frames;
    }
    const QString cuePath = QDir(folder).filePath(base + QStringLiteral(".cue"));
    if (!WriteFile(QDir(folder).filePath(binName), bin) || !WriteFile(cuePath, cue.toUtf8()))
        return {};
    return cuePath;
}

// The tracks' data flag is not looked at: each is written as audio at its own pitch, at 00:00:00
// of its own BIN.
QString WriteDiscImagePerTrack(const QString &folder, const QString &base, const QList<DiscTrack> &tracks)
{
    QString cue;
    for (int i = 0; i < tracks.size(); ++i) {
        const int number = i + 1;
        const QString bin = QString::asprintf("%s %02d.bin", qPrintable(base), number);
        if (!WriteFile(QDir(folder).filePath(bin),
                       SinePcm(qint64(tracks[i].frames) * DiscTime::SamplesPerSector, TrackFrequency(number))))
            return {};
        cue += QStringLiteral("FILE \"%1\" BINARY\n").arg(bin)
               + QString::asprintf("  TRACK %02d AUDIO\n    INDEX 01 00:00:00\n", number);
    }
    const QString cuePath = QDir(folder).filePath(base + QStringLiteral(".cue"));
    return WriteFile(cuePath, cue.toUtf8()) ? cuePath : QString();
}

QString WriteTocImage(const QString &folder, const QString &base, const QList<int> &trackFrames)
{
    QDir(folder).mkpath(QStringLiteral("data"));
    const QString raw = QStringLiteral("data/") + base + QStringLiteral(".raw");
    QByteArray pcm;
    QString toc = QStringLiteral("CD_DA\n");
    int start = 0;
    for (int i = 0; i < trackFrames.size(); ++i) {
        pcm.append(SinePcm(qint64(trackFrames[i]) * DiscTime::SamplesPerSector, TrackFrequency(i + 1)));
        toc += QStringLiteral("\nTRACK AUDIO\nFILE \"%1\" %2 %3\n")
                   .arg(raw, DiscTime::text(start), DiscTime::text(trackFrames[i]));
        start += trackFrames[i];
    }
    const QString tocPath = QDir(folder).filePath(base + QStringLiteral(".toc"));
    return WriteFile(QDir(folder).filePath(raw), pcm) && WriteFile(tocPath, toc.toUtf8()) ? tocPath : QString();
}

// The footer is NER5 and a 64-bit big-endian offset, written high half first. A given
// `chunkOffset` or `claimedSize` is written as it stands, so a test can make an image that
// contradicts itself; negative means the true value.
bool WriteNrgImage(const QString &path, const QByteArray &sectors, const QList<NrgChunk> &chunks, qint64 chunkOffset)
{
    QByteArray out = sectors;
    const qint64 first = chunkOffset < 0 ? out.size() : chunkOffset;
    for (const NrgChunk &chunk : chunks) {
        out.append(chunk.id);
        AppendBe32(out, quint32(chunk.claimedSize < 0 ? chunk.body.size() : chunk.claimedSize));
        out.append(chunk.body);
    }
    out.append("NER5");
    AppendBe32(out, quint32(quint64(first) >> 32));
    AppendBe32(out, quint32(first));
    return WriteFile(path, out);
}

QList<DiscTrack> AudioTracks(const QList<int> &seconds, int extraFrames)
{
    QList<DiscTrack> tracks;
    // At 75 frames a second, 4 seconds and the default 10 extra frames give 310.
    for (int s : seconds)
        tracks.append(DiscTrack{s * DiscTime::FramesPerSecond + extraFrames});
    return tracks;
}

bool WriteEmpty(const QString &path)
{
    return WriteFile(path, {});
}

bool WriteGarbage(const QString &path, int bytes)
{
    QByteArray out(bytes, '\0');
    // The fixed seed gives the same bytes in each run.
    QRandomGenerator generator(12345);
    for (char &c : out)
        c = char(generator.bounded(256));
    return WriteFile(path, out);
}

bool WriteTruncatedCopy(const QString &source, const QString &path, int keepBytes)
{
    QFile in(source);
    return in.open(QIODevice::ReadOnly) && WriteFile(path, in.read(keepBytes));
}

QString WriteCueWithoutBin(const QString &folder, const QString &base)
{
    const QString cuePath = QDir(folder).filePath(base + QStringLiteral(".cue"));
    const QString cue = QStringLiteral("FILE \"%1.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n").arg(base);
    return WriteFile(cuePath, cue.toUtf8()) ? cuePath : QString();
}

bool WriteStandardSet(const QString &folder)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    // A count and a value: ten and twenty tracks of one second each. In the data disc below the
    // audio is tracks 2 and 3, so its tones are 440 and 550 Hz.
    QList<int> tenSeconds(10, 1), twentySeconds(20, 1);
    QList<DiscTrack> dataDisc{{4 * DiscTime::FramesPerSecond, true}};
    dataDisc.append(AudioTracks({3, 2}));
    return !WriteDiscImage(folder, QStringLiteral("disc5"), AudioTracks({4, 3, 5, 2, 3})).isEmpty()
           && !WriteDiscImage(folder, QStringLiteral("disc10"), AudioTracks(tenSeconds)).isEmpty()
           && !WriteDiscImage(folder, QStringLiteral("disc20"), AudioTracks(twentySeconds)).isEmpty()
           && !WriteDiscImage(folder, QStringLiteral("datadisc"), dataDisc).isEmpty()
           && WriteWav(dir.filePath(QStringLiteral("tone.wav")), 3000)
           && WriteMidi(dir.filePath(QStringLiteral("tune.mid")))
           && WriteAvi(dir.filePath(QStringLiteral("clip.avi")), 2000);
}

} // namespace TestMedia
