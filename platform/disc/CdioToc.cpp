#include "CdioToc.h"

#include "TocRules.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>

namespace {

// Between a session's last track and the next session's first: the first session's lead-out
// (6750 sectors), the next one's lead-in (4500) and its first track's pregap (150), none of it readable.
constexpr lsn_t SessionGapSectors = 6750 + 4500 + 150;

// Where the last session begins; 0 on a disc of one session, or when the drive cannot tell.
lsn_t lastSessionStart(CdIo_t *cdio)
{
    lsn_t start = 0;
    return cdio_get_last_session(cdio, &start) == DRIVER_OP_SUCCESS && start > 0 ? start : 0;
}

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
    const lsn_t sessionStart = lastSessionStart(cdio);
    for (int t = first; t <= last; ++t) {
        const lsn_t start = cdio_get_track_lsn(cdio, track_t(t));
        lsn_t end = cdio_get_track_lsn(cdio, track_t(t < last ? t + 1 : CDIO_CDROM_LEADOUT_TRACK));
        if (start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN)
            return std::nullopt;
        // The last track of the first session (an Enhanced CD's last audio track) ends at its lead-out.
        if (start < sessionStart && end >= sessionStart && sessionStart - SessionGapSectors > start)
            end = sessionStart - SessionGapSectors;
        const bool audio = cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO;
        toc.tracks.append(
            {t, start, end, audio, textOf(text, CDTEXT_FIELD_TITLE, t), textOf(text, CDTEXT_FIELD_PERFORMER, t)});
    }
    if (!TocRules::sane(toc))
        return std::nullopt;
    return toc;
}
