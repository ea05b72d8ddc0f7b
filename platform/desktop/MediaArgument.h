#pragma once

#include <QString>

#include <optional>

// What "open with" asks for: a media file, or a disc in a drive or an image.
// Read from a command-line argument (a path or a URI) or from a URI another
// program sends.
struct MediaArgument {
    enum Kind { Disc, Wave, Midi, Video };

    Kind kind;
    QString path; // the media file, or the drive or disc image to play

    // A path, a file: URI or a cdda: URI ("cdda://sr0" is the drive /dev/sr0).
    // A file counts by its content, whatever its name says; a disc image by its
    // name. Empty, with the reason in `why`, for anything else.
    static std::optional<MediaArgument> Read(const QString &text, QString &why);

    // The same request as a URI, to hand to another copy of the program.
    QString Uri() const;
};
