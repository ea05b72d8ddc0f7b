#include "DiscFactory.h"

#include "CdioLog.h"
#include "CdioMedium.h"
#include "CueImage.h"
#include "ImageProbe.h"
#include "TocImage.h"

#include <QFile>

#include <cdio/cdio.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {

// An NRG image (or anything else libcdio may know) is read by a child
// first; only an image the child read without harm is opened here.
std::unique_ptr<DiscMedium> openVettedImage(const QByteArray &path)
{
    const std::optional<TocText::Probed> probed = ImageProbe::run(path);
    return probed ? CdioMedium::openImage(path, probed->driver, probed->toc) : nullptr;
}

std::unique_ptr<DiscMedium> openImage(const QString &path)
{
    if (path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
        return CueImage::open(path);
    if (path.endsWith(QLatin1String(".toc"), Qt::CaseInsensitive))
        return TocImage::open(path);
    return openVettedImage(QFile::encodeName(path));
}

} // namespace

std::unique_ptr<DiscMedium> DiscFactory::open(const QString &place)
{
    CdioLog::install();
    const QByteArray named = QFile::encodeName(place.isEmpty() ? defaultDrive() : place);
    if (named.isEmpty())
        return nullptr;
    struct stat status {};
    if (::stat(named.constData(), &status) != 0)
        return nullptr;
    // A drive's device node goes to libcdio's drive driver, never to an image parser.
    if (S_ISBLK(status.st_mode))
        return CdioMedium::openDrive(named);
    if (S_ISREG(status.st_mode))
        return openImage(QFile::decodeName(named));
    qWarning("CD: %s is neither a drive nor a disc image file", named.constData());
    return nullptr;
}

QString DiscFactory::defaultDrive()
{
    CdioLog::install();
    char *drive = cdio_get_default_device(nullptr);
    const QString found = drive ? QFile::decodeName(drive) : QString();
    std::free(drive);
    return found;
}

bool DiscFactory::isDrive(const QString &place)
{
    struct stat status {};
    return ::stat(QFile::encodeName(place).constData(), &status) == 0 && S_ISBLK(status.st_mode);
}
