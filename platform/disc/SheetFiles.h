#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

// A sheet (CUE or TOC) and the files it names, found beside it as the tools
// that wrote it meant them, wherever the rip was made.
// Thread rule: any thread; it holds no state but the sheet's place.
class SheetFiles
{
public:
    explicit SheetFiles(const QString &sheetPath);

    // The sheet's bytes; empty when it is no regular file of a sheet's size.
    QByteArray text() const;
    // A file the sheet names: as written, `\` taken as a folder separator,
    // relative to the sheet's folder; failing that, its name beside the sheet
    // in any case, then the sheet's own name with .bin. Empty when none is
    // there; a fallback is logged in one line.
    QString find(const QString &name) const;
    // UTF-8 where the bytes are valid UTF-8, else Windows-1252; a BOM dropped.
    static QString decode(const QByteArray &bytes);

private:
    const QString sheetPath;
    const QDir folder;
};
