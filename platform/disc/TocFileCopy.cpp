/*
 * Rewrites a TOC file line by line, making the quoted file names absolute and leaving other lines
 * as they are. One name that cannot be used stops it before anything is written.
 */
#include "TocFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr qint64 MaxTocBytes = 1024 * 1024;

} // namespace

bool TocFileCopy::write(const QString &tocPath, const QString &copyPath)
{
    const QFileInfo toc(tocPath);
    QFile in(tocPath);
    // The type is tested before opening, as opening a FIFO could block.
    if (!toc.isFile() || toc.size() > MaxTocBytes || !in.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(in.read(MaxTocBytes));
    // FILE, AUDIOFILE or DATAFILE "name" ...; a quote or backslash inside is escaped.
    static const QRegularExpression dataFile(QStringLiteral(R"re(^(\s*(?:FILE|AUDIOFILE|DATAFILE)\s+)"((?:[^"\\]|\\.)*)"(.*)$)re"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch m = dataFile.match(line);
        if (!m.hasMatch())
            continue;
        const QString path = toc.absoluteDir().absoluteFilePath(m.captured(2));
        // The name is used with its escapes still in it. Refusing quotes and backslashes means the
        // path can be put between quotes unescaped.
        if (!QFileInfo(path).isFile() || path.contains(QLatin1Char('"')) || path.contains(QLatin1Char('\\'))) {
            qWarning("CD: %s names %s, which is no regular file", qPrintable(tocPath), qPrintable(path));
            return false;
        }
        line = m.captured(1) + QLatin1Char('"') + path + QLatin1Char('"') + m.captured(3);
    }
    QSaveFile out(copyPath);
    // The copy appears under its name only on commit; a failure before that leaves any earlier
    // file there untouched.
    return out.open(QIODevice::WriteOnly) && out.write(lines.join(QLatin1Char('\n')).toUtf8()) >= 0 && out.commit();
}
