/*
 * Writes a probed table of contents as lines of space-separated fields and reads it back. The
 * reader gives nothing at all when the end line is missing, a line has an unknown form or TocRules
 * refuses the tracks.
 */
#include "TocText.h"

#include "TocRules.h"

#include <QList>

namespace {

// The dash keeps an empty name's field in place and cannot be mistaken for hex; AB becomes 4142.
QByteArray hexOf(const QString &text)
{
    return text.isEmpty() ? QByteArray("-") : text.toUtf8().toHex();
}

QString textOf(const QByteArray &hex)
{
    return hex == "-" ? QString() : QString::fromUtf8(QByteArray::fromHex(hex));
}

} // namespace

QByteArray TocText::write(const Probed &probed)
{
    const DiscMedium::Toc &toc = probed.toc;
    QByteArray out = "driver " + QByteArray::number(probed.driver) + '\n';
    out += "album " + hexOf(toc.title) + ' ' + hexOf(toc.performer) + '\n';
    for (const DiscMedium::Track &t : toc.tracks) {
        out += "track " + QByteArray::number(t.number) + ' ' + QByteArray::number(t.firstSector) + ' '
               + QByteArray::number(t.endSector) + ' ' + (t.audio ? '1' : '0') + ' ' + hexOf(t.title) + ' '
               + hexOf(t.performer) + '\n';
    }
    return out + "end\n";
}

std::optional<TocText::Probed> TocText::read(const QByteArray &text)
{
    // The end line is written last, so a text cut short in the pipe is refused.
    if (!text.endsWith("\nend\n"))
        return std::nullopt;
    // The driver stays -1 when no line gives it, which the last check refuses.
    Probed probed{{}, -1};
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        bool ok = true;
        if (words[0] == "driver" && words.size() == 2) {
            probed.driver = words[1].toInt(&ok);
        } else if (words[0] == "album" && words.size() == 3) {
            probed.toc.title = textOf(words[1]);
            probed.toc.performer = textOf(words[2]);
        } else if (words[0] == "track" && words.size() == 7 && probed.toc.tracks.size() < TocRules::MaxTracks) {
            bool numbers[3] = {};
            probed.toc.tracks.append({words[1].toInt(&numbers[0]), words[2].toInt(&numbers[1]),
                                      words[3].toInt(&numbers[2]), words[4] == "1", textOf(words[5]),
                                      textOf(words[6])});
            ok = numbers[0] && numbers[1] && numbers[2];
        } else {
            // The split leaves an empty piece after the final newline, so empty lines pass. A
            // 100th track also lands here and is refused.
            ok = line == "end" || line.isEmpty();
        }
        if (!ok)
            return std::nullopt;
    }
    if (probed.driver < 0 || !TocRules::sane(probed.toc))
        return std::nullopt;
    return probed;
}
