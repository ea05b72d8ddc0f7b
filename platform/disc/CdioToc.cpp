#include "CdioToc.h"

#include "TocRules.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>

namespace {

QString textOf(const cdtext_t *text, cdtext_field_t field, int track)
{
    // libcdio hands CD-Text over in UTF-8.
    return text ? QString::fromUtf8(cdtext_get_const(text, field, track_t(track))) : QString();
}

} // namespace

std::optional<DiscMedium::Toc> CdioToc::read(CdIo_t *cdio)
{
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0
        || first + count > TocRules::MaxTracks + 1)
        return std::nullopt;
    const cdtext_t *text = cdio_get_cdtext(cdio);
    DiscMedium::Toc toc{{}, textOf(text, CDTEXT_FIELD_TITLE, 0), textOf(text, CDTEXT_FIELD_PERFORMER, 0)};
    const int last = first + count - 1;
    for (int t = first; t <= last; ++t) {
        const lsn_t start = cdio_get_track_lsn(cdio, track_t(t));
        const lsn_t end = cdio_get_track_lsn(cdio, track_t(t < last ? t + 1 : CDIO_CDROM_LEADOUT_TRACK));
        if (start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN)
            return std::nullopt;
        const bool audio = cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO;
        toc.tracks.append(
            {t, start, end, audio, textOf(text, CDTEXT_FIELD_TITLE, t), textOf(text, CDTEXT_FIELD_PERFORMER, t)});
    }
    if (!TocRules::sane(toc))
        return std::nullopt;
    return toc;
}
