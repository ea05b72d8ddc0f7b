// Writes the fuzz targets' seeds made from the tests' own generated media into
// tests/fuzz/corpus (the folder given): short WAVE files of each shape, a FLAC
// file, a MIDI file plain and in RIFF. The sheets and lines beside them are written by hand.
#include "TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: write_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const QByteArray pcm = TestMedia::TrackSamples(1, 1).left(64 * 4);
    bool ok = corpus.mkpath(QStringLiteral("wave_file")) && corpus.mkpath(QStringLiteral("flac_file"))
              && corpus.mkpath(QStringLiteral("media_argument"));
    const struct {
        const char *name;
        TestMedia::WaveVariant variant;
    } waves[] = {{"pcm16.wav", TestMedia::WaveVariant::Pcm16},
                 {"rf64.wav", TestMedia::WaveVariant::Rf64},
                 {"extensible.wav", TestMedia::WaveVariant::Extensible},
                 {"float.wav", TestMedia::WaveVariant::Float}};
    for (const auto &wave : waves)
        ok = ok
             && TestMedia::WriteWave(corpus.filePath(QStringLiteral("wave_file/") + QLatin1String(wave.name)), pcm,
                                     wave.variant);
    ok = ok
         && TestMedia::WriteFlac(corpus.filePath(QStringLiteral("flac_file/tone.flac")), TestMedia::TrackSamples(1, 2))
         && TestMedia::WriteWave(corpus.filePath(QStringLiteral("media_argument/tone.wav")), pcm.left(16))
         && TestMedia::WriteWave(corpus.filePath(QStringLiteral("media_argument/rf64.wav")), pcm.left(16),
                                 TestMedia::WaveVariant::Rf64)
         && TestMedia::WriteMidi(corpus.filePath(QStringLiteral("media_argument/tune.mid")), 1)
         && TestMedia::WriteMidi(corpus.filePath(QStringLiteral("media_argument/tune.rmi")), 1, true);
    if (!ok)
        QTextStream(stderr) << "write_fuzz_seeds: cannot write the seeds\n";
    return ok ? 0 : 1;
}
