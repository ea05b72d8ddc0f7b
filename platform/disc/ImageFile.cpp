/*
 * Opens a file, settles its size once and reads byte ranges within that size. A file that fails to
 * open keeps size 0, so the range check alone refuses bytes from it.
 */
#include "ImageFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ImageFile::ImageFile(const QString &path, bool quiet)
{
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    // Checked on the descriptor, not the path, so the file tested is the one that will be read.
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        if (!quiet)
            qWarning("CD: no regular file to read at %s", qPrintable(path));
        return;
    }
    bytes = status.st_size;
}

ImageFile::~ImageFile()
{
    if (fd >= 0)
        ::close(fd);
}

bool ImageFile::readAt(char *data, qint64 count, qint64 offset) const
{
    if (offset < 0 || count < 0 || offset + count > bytes)
        return false;
    while (count > 0) {
        // pread may return fewer bytes than asked, hence the loop; 0 means the file has become
        // shorter since it was opened.
        const ssize_t got = ::pread(fd, data, size_t(count), off_t(offset));
        if (got <= 0)
            return false;
        data += got;
        count -= got;
        offset += got;
    }
    return true;
}

QByteArray ImageFile::readSmall(const QString &path, qint64 limit)
{
    const ImageFile file(path);
    // An unopened or oversized file gets an empty buffer, and reading 0 bytes into it succeeds.
    QByteArray bytes(file.isOpen() && file.size() <= limit ? file.size() : 0, '\0');
    if (!file.readAt(bytes.data(), bytes.size(), 0))
        return {};
    if (file.size() > limit)
        qWarning("CD: %s is too large for a sheet", qPrintable(path));
    return bytes;
}
