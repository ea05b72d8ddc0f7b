#include "CdioMedium.h"

#include "CdioLog.h"
#include "CdioToc.h"

#include <QFileInfo>

#include <cdio/cdio.h>

#include <utility>

namespace {

// Four times playing speed: a read of 32 sectors takes about a tenth of a second, so the
// reader stays a second ahead through retries of bad sectors, and the drive stays quiet.
constexpr int ReadSpeed = 4;
// What the kernel takes as "the drive's fastest".
constexpr int FastestSpeed = 0;

} // namespace

std::unique_ptr<CdioMedium> CdioMedium::openDrive(const QByteArray &device)
{
    CdioLog::install();
    CdIo_t *cdio = cdio_open(device.constData(), DRIVER_DEVICE);
    if (!cdio)
        return nullptr;
    const std::optional<Toc> toc = CdioToc::read(cdio);
    if (!toc) {
        cdio_destroy(cdio);
        return nullptr;
    }
    // The drive's change flag may predate this reading of the disc.
    cdio_get_media_changed(cdio);
    return std::unique_ptr<CdioMedium>(new CdioMedium(cdio, device, *toc));
}

std::unique_ptr<CdioMedium> CdioMedium::openImage(const QByteArray &path, int driver, const Toc &probed)
{
    CdioLog::install();
    CdIo_t *cdio = cdio_open(path.constData(), driver_id_t(driver));
    if (!cdio)
        return nullptr;
    return std::unique_ptr<CdioMedium>(new CdioMedium(cdio, QByteArray(), probed));
}

CdioMedium::CdioMedium(CdIo_t *cdio, const QByteArray &device, const Toc &toc)
    : cdio(cdio)
    , drive(!device.isEmpty())
    , table(toc)
    , device(device)
{
}

CdioMedium::~CdioMedium()
{
    if (!cdio)
        return;
    // The drive is others' again at its own speed.
    if (speedAsked && !gone)
        cdio_set_speed(cdio, FastestSpeed);
    cdio_destroy(cdio);
}

bool CdioMedium::readAudio(int sector, int count, char *data)
{
    if (!cdio || gone)
        return false;
    // Asked by whoever plays the disc, once it does: a medium only watched leaves the drive be.
    if (drive && !std::exchange(speedAsked, true))
        cdio_set_speed(cdio, ReadSpeed);
    if (cdio_read_audio_sectors(cdio, data, lsn_t(sector), uint32_t(count)) == DRIVER_OP_SUCCESS)
        return true;
    gone = vanished();
    return false;
}

bool CdioMedium::vanished()
{
    return drive && !QFileInfo::exists(QString::fromLocal8Bit(device));
}

void CdioMedium::eject()
{
    // Ejecting an image would free its data under libcdio's feet (and a later
    // destroy would crash); an image is only let go.
    if (drive && cdio && cdio_eject_media(&cdio) == DRIVER_OP_SUCCESS)
        return; // libcdio has freed the drive's handle and cleared it
    if (cdio)
        cdio_destroy(cdio);
    cdio = nullptr;
}

bool CdioMedium::mediumChanged()
{
    // A drive that cannot answer may have gone, or taken another disc: only a reading can tell.
    return drive && cdio && cdio_get_media_changed(cdio) != 0;
}
