// vantrel-disc-probe IMAGE: prints the table of contents of an NRG disc
// image, as libcdio reads it, for the player (ImageProbe), which runs it as a
// child so that a parser fault on a damaged image ends only this process.
#include "platform/disc/CdioLog.h"
#include "platform/disc/CdioToc.h"
#include "platform/disc/DiscTime.h"
#include "platform/disc/TocText.h"

#include <cdio/cdio.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// The first and last sectors of every audio track read, so that a fault in the
// image's read path shows here too.
bool audioReadable(CdIo_t *cdio, const DiscMedium::Toc &toc)
{
    std::vector<char> sector(DiscTime::SectorBytes);
    for (const DiscMedium::Track &t : toc.tracks) {
        if (t.audio
            && (cdio_read_audio_sectors(cdio, sector.data(), lsn_t(t.firstSector), 1) != DRIVER_OP_SUCCESS
                || cdio_read_audio_sectors(cdio, sector.data(), lsn_t(t.endSector - 1), 1) != DRIVER_OP_SUCCESS))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    // A player that ends without waiting for us (a shut-down past its deadline) takes us with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 2;
    CdioLog::install();
    CdIo_t *cdio = cdio_open(argv[1], DRIVER_UNKNOWN);
    if (!cdio)
        return 1;
    const std::optional<DiscMedium::Toc> toc = CdioToc::read(cdio);
    const bool readable = toc && audioReadable(cdio, *toc);
    const int driver = cdio_get_driver_id(cdio);
    cdio_destroy(cdio);
    if (!readable)
        return 1;
    const QByteArray report = TocText::write({*toc, driver});
    return std::fwrite(report.constData(), 1, size_t(report.size()), stdout) == size_t(report.size()) ? 0 : 1;
}
