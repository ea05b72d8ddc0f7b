#pragma once

#include <QList>
#include <QString>

#include <optional>

// A CUE sheet's text as files, tracks and index marks, checked line by line
// but not yet laid out on a disc. A track may begin in one file (INDEX 00) and
// start in the next (INDEX 01), as rips with gaps appended to the track before have it.
// Thread rule: any thread; parsing touches nothing but its text.
struct CueSheet {
    struct File {
        QString name;
        bool bigEndian; // samples stored most significant byte first (MOTOROLA)
        bool decoded;   // a WAVE or FLAC file, whose audio is decoded, not bare samples
    };
    struct Track {
        int number;
        int sectorBytes; // as stored in the file
        bool audio;
        int pregap = 0; // sectors of silence not stored in the file
        int postgap = 0;
        QString title;
        QString performer;
    };
    // An INDEX 00 or INDEX 01 line: where a track's pregap or its audio begins.
    struct Mark {
        int file;   // into files
        int track;  // into tracks
        int frame;  // sectors from the file's start
        bool start; // INDEX 01
    };

    // None when a line the disc depends on is malformed, out of range or out
    // of order, or a track never starts; lines of other commands are skipped,
    // a repeated or misplaced CATALOG, FLAGS or ISRC with one log line naming `name`.
    static std::optional<CueSheet> parse(const QString &text, const QString &name);

    QString title;
    QString performer;
    QList<File> files;
    QList<Track> tracks;
    QList<Mark> marks; // in the sheet's order
};
