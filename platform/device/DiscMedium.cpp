/*
 * Chooses what to play discs from: the system's default drive, or whatever VANTREL_CD_DEVICE
 * names. A block device is opened as a drive; a regular file is first probed as an image, and its
 * driver and table of contents are handed on. Null comes back when nothing usable is found.
 */
#include "DiscMedium.h"

#include "CdioLog.h"
#include "CdioMedium.h"
#include "CdioToc.h"

#include <cdio/cdio.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

std::unique_ptr<DiscMedium> openImage(const QByteArray &path)
{
    CdIo_t *cdio = cdio_open(path.constData(), DRIVER_UNKNOWN);
    if (!cdio)
        return nullptr;
    const driver_id_t driver = cdio_get_driver_id(cdio);
    const std::optional<DiscMedium::Toc> toc = CdioToc::read(cdio);
    // Driver and table are taken out before this probing handle goes.
    cdio_destroy(cdio);
    return toc ? CdioMedium::openImage(path, driver, *toc) : nullptr;
}

} // namespace

std::unique_ptr<DiscMedium> DiscMedium::open()
{
    CdioLog::install();
    const QByteArray named = qgetenv("VANTREL_CD_DEVICE");
    if (named.isEmpty()) {
        char *drive = cdio_get_default_device(nullptr);
        if (!drive)
            return nullptr;
        std::unique_ptr<DiscMedium> medium = CdioMedium::openDrive(drive);
        std::free(drive);
        return medium;
    }
    // stat follows symbolic links, so a link to a drive counts as the drive.
    struct stat status {};
    if (::stat(named.constData(), &status) != 0)
        return nullptr;
    if (S_ISBLK(status.st_mode))
        return CdioMedium::openDrive(named);
    if (S_ISREG(status.st_mode))
        return openImage(named);
    qWarning("CD: %s is neither a drive nor a disc image file", named.constData());
    return nullptr;
}
