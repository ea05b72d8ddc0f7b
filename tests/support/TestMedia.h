#pragma once

#include <QList>
#include <QString>

// Media made on the spot for tests and benchmarks: nothing is downloaded
// and nothing binary is committed.
namespace TestMedia {

constexpr int SampleRate = 44100;

struct DiscTrack {
    int frames;        // length in CD frames (1/75 s)
    bool data = false; // a data track (MODE1/2352) instead of audio
};

// The tone of an audio track: a sine whose pitch tells the tracks apart.
double TrackFrequency(int track);

// A 16-bit stereo WAV of a sine tone. Returns false when it cannot be written.
bool WriteWav(const QString &path, int milliseconds, double frequency = 440.0);

// The shapes a WAVE file takes.
enum class WaveVariant {
    Pcm16,      // 16-bit PCM
    Rf64,       // RF64: the sizes in a ds64 chunk, 16-bit PCM
    Extensible, // WAVE_FORMAT_EXTENSIBLE around 16-bit PCM
    Float,      // 32-bit IEEE float
    Unsigned8,  // 8-bit PCM
    MuLaw,      // G.711 mu-law
};
// A WAVE file of 16-bit stereo samples `pcm` coded as `variant`, with a junk
// chunk before the audio as rippers write them.
bool WriteWave(const QString &path, const QByteArray &pcm, WaveVariant variant = WaveVariant::Pcm16,
               int sampleRate = SampleRate);
// A 440 Hz stereo sine of `milliseconds` coded as `variant`.
bool WriteWav(const QString &path, int milliseconds, WaveVariant variant);
// A FLAC file of 16-bit stereo samples `pcm`, written with libFLAC's encoder.
bool WriteFlac(const QString &path, const QByteArray &pcm, int sampleRate = SampleRate);

// A disc of audio tracks with pregaps, as rippers split it into files.
enum class GapStyle {
    Appended,  // each gap at the end of the file before (INDEX 00 there)
    Prepended, // each gap at the start of its track's file (INDEX 00 00:00:00)
    Left,      // gaps not in any file (PREGAP), so silent
    OneFile,   // the whole disc in one file
};
// A CUE sheet "<base>.cue" over WAVE (or FLAC) files: track n is `frames[n-1]` frames of
// TrackSamples(n) after a pregap of `gapFrames` (none before track 1) holding GapSamples(n).
// The last file ends `tailSamples` past a whole frame.
QString WriteSplitDisc(const QString &folder, const QString &base, const QList<int> &frames, int gapFrames,
                       GapStyle style, bool flac = false, int tailSamples = 0);
// The audio of track n's pregap in such a disc, and the whole disc as it plays.
QByteArray GapSamples(int track, int frames);
QByteArray SplitDiscSamples(const QList<int> &frames, int gapFrames, GapStyle style, int tailSamples = 0);

// A type-0 standard MIDI file holding `notes` quarter notes at 120 beats a minute;
// `inRiff` wraps it in a RIFF RMID file.
bool WriteMidi(const QString &path, int notes = 4, bool inRiff = false);

// An AVI with a test picture (MJPEG, 160x120, 25 fps) and, unless told
// otherwise, a sine sound track.
bool WriteAvi(const QString &path, int milliseconds, bool withSound = true);

// The first `frames` frames of audio track `track` as the images below hold them.
QByteArray TrackSamples(int track, int frames);

// A CUE sheet and its BIN beside it ("<base>.cue", "<base>.bin"); returns the CUE's path.
// Audio track n is a sine of TrackFrequency(n), little-endian as on a disc image.
QString WriteDiscImage(const QString &folder, const QString &base, const QList<DiscTrack> &tracks);

// A CUE sheet "<base>.cue" and one BIN per track ("<base> NN.bin"), each track at its file's start.
QString WriteDiscImagePerTrack(const QString &folder, const QString &base, const QList<DiscTrack> &tracks);

// A cdrdao TOC "<base>.toc" whose audio tracks lie in "data/<base>.raw", named
// relative to the TOC's folder.
QString WriteTocImage(const QString &folder, const QString &base, const QList<int> &trackFrames);

// The frame of an NRG image (Nero's layout, version 2): the sectors, then the
// given chunks (id and body), then the footer pointing at the first chunk.
struct NrgChunk {
    QByteArray id;
    QByteArray body;
    qint64 claimedSize = -1; // the size written in the chunk's header; -1: the body's own
};
bool WriteNrgImage(const QString &path, const QByteArray &sectors, const QList<NrgChunk> &chunks,
                   qint64 chunkOffset = -1);

// Audio tracks of the given lengths in whole seconds plus `extraFrames` each, so
// lengths are not whole seconds.
QList<DiscTrack> AudioTracks(const QList<int> &seconds, int extraFrames = 10);

// Bad files for the failure paths.
bool WriteEmpty(const QString &path);
bool WriteGarbage(const QString &path, int bytes = 4096);
// The first `keepBytes` of a good file, its header promising more.
bool WriteTruncatedCopy(const QString &source, const QString &path, int keepBytes);
// A CUE naming a BIN that does not exist.
QString WriteCueWithoutBin(const QString &folder, const QString &base);

// The standard set used by the end-to-end tests and the benchmarks, written
// into `folder`: disc5.cue (5 audio tracks), disc10.cue, disc20.cue,
// datadisc.cue (a data track, then audio), tone.wav, tune.mid, clip.avi.
bool WriteStandardSet(const QString &folder);

} // namespace TestMedia
