#include "CdioMedium.h"

#include "CdioLog.h"
#include "CdioToc.h"

#include <cdio/cdio.h>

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
    return std::unique_ptr<CdioMedium>(new CdioMedium(cdio, true, *toc));
}

std::unique_ptr<CdioMedium> CdioMedium::openImage(const QByteArray &path, int driver, const Toc &probed)
{
    CdioLog::install();
    CdIo_t *cdio = cdio_open(path.constData(), driver_id_t(driver));
    if (!cdio)
        return nullptr;
    return std::unique_ptr<CdioMedium>(new CdioMedium(cdio, false, probed));
}

CdioMedium::CdioMedium(CdIo_t *cdio, bool drive, const Toc &toc)
    : cdio(cdio)
    , drive(drive)
    , table(toc)
{
}

CdioMedium::~CdioMedium()
{
    if (cdio)
        cdio_destroy(cdio);
}

bool CdioMedium::readAudio(int sector, int count, char *data)
{
    return cdio && cdio_read_audio_sectors(cdio, data, lsn_t(sector), uint32_t(count)) == DRIVER_OP_SUCCESS;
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
    return drive && cdio && cdio_get_media_changed(cdio) == 1;
}
