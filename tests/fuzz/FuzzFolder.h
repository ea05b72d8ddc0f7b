#pragma once

#include <QByteArray>
#include <QString>

// The files a fuzz target reads through the product's own file code: a
// private temporary folder, removed at exit, holding small audio files for
// sheets to name, and each input written as a file of its own.
namespace FuzzFolder {

// The folder, made on first use; Qt's log is silenced then, as every
// rejected input would otherwise print a line.
QString Path();
// Writes `data` as `name` in the folder and returns its path.
QString Write(const QString &name, const uint8_t *data, size_t size);
// Writes the files sheets may name: a.bin (three sectors of raw samples),
// a.wav and a.flac (two sectors each).
void WriteAudioFiles();

} // namespace FuzzFolder
