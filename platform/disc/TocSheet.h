#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A cdrdao TOC file's text as tracks of audio items, checked but not yet laid
// out on a disc: lengths are in samples (1/44100 s), whatever unit the text used.
// Thread rule: any thread; parsing touches nothing but its text.
struct TocSheet {
    // One SILENCE, ZERO or FILE/AUDIOFILE/DATAFILE statement.
    struct Item {
        QString file;          // empty for silence and zeros
        qint64 byteOffset = 0; // the #offset: bytes skipped at the file's start
        qint64 start = 0;      // where in the file, in samples
        qint64 length = -1;    // -1: up to the file's end
        bool swapped = false;  // samples most significant byte first (SWAP)
    };
    struct Track {
        bool audio;
        int sectorBytes; // a sector's bytes in a data file
        QList<Item> items;
        qint64 start = -1;     // index 1, from the track's first item; -1: at the first
        QList<qint64> indexes; // INDEX marks after the start
        QString title;
        QString performer;
    };

    // None, with one log line naming `name`, when the text gives no consistent disc.
    static std::optional<TocSheet> parse(const QByteArray &text, const QString &name);

    QString title;
    QString performer;
    QList<Track> tracks;
};
