/*
 * Reads a sheet, turns its bytes into text and finds the files it names. The search goes from the
 * exact path to looser matches and stops at the first step that finds something.
 */
#include "SheetFiles.h"

#include "ImageFile.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace {

constexpr qint64 MaxSheetBytes = 1024 * 1024;

} // namespace

SheetFiles::SheetFiles(const QString &sheetPath)
    : sheetPath(sheetPath)
    , folder(QFileInfo(sheetPath).absoluteDir())
{
}

QByteArray SheetFiles::text() const
{
    return ImageFile::readSmall(sheetPath, MaxSheetBytes);
}

QString SheetFiles::find(const QString &name) const
{
    const QString slashed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An absolute name comes back from filePath as it is; others are taken from the sheet's
    // folder.
    const QString written = folder.filePath(slashed);
    if (slashed.isEmpty() || QFileInfo::exists(written))
        return slashed.isEmpty() ? QString() : written;
    const QString bare = QFileInfo(slashed).fileName();
    QString found;
    for (const QString &entry : folder.entryList(QDir::Files | QDir::System)) {
        // The first match in any case is kept until an exact one replaces it, so Track.bin wins
        // over TRACK.BIN when the sheet says Track.bin.
        if (entry.compare(bare, Qt::CaseInsensitive) == 0 && (found.isEmpty() || entry == bare))
            found = folder.filePath(entry);
    }
    if (found.isEmpty()) {
        // Only the last extension goes: disc.v1.cue looks for disc.v1.bin.
        const QString own = folder.filePath(QFileInfo(sheetPath).completeBaseName() + QStringLiteral(".bin"));
        if (QFileInfo::exists(own))
            found = own;
    }
    if (found.isEmpty())
        qWarning("CD: %s names %s, which is not there", qPrintable(sheetPath), qPrintable(name));
    else
        qInfo("CD: %s names %s; reading %s", qPrintable(sheetPath), qPrintable(name), qPrintable(found));
    return found;
}

QString SheetFiles::decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // A single invalid sequence has the whole text read again as Windows-1252, not just the bytes
    // at fault.
    if (utf8.hasError()) {
        // Windows-1252, which is Latin-1 but for the printable characters it puts at 0x80 to 0x9F.
        static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                          0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
        text = QString::fromLatin1(bytes);
        for (QChar &c : text) {
            if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
                c = QChar(high[c.unicode() - 0x80]);
        }
    }
    // A mark left at the front would stick to the sheet's first word.
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}
