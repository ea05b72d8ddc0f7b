#include "SettingsFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::nullopt_t Refuse(QString *problem, const QString &reason)
{
    *problem = reason;
    return std::nullopt;
}

QString TooLarge()
{
    return QStringLiteral("larger than %1 bytes").arg(SettingsFile::MaxSize);
}

// Why a file of this kind is left alone; empty when it is not. Another
// user's file, reached by a link or left by a run as root, is theirs: reading
// it takes their word for our settings, and replacing it would make it ours.
QString Checked(const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    if (info.st_uid != geteuid())
        return QStringLiteral("owned by another user (uid %1)").arg(info.st_uid);
    return info.st_size > SettingsFile::MaxSize ? TooLarge() : QString();
}

bool WriteAll(int fd, const QByteArray &data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno != EINTR)
            return false;
        done += n > 0 ? n : 0;
    }
    return true;
}

// The file a link names, so a replacement keeps the link.
QString Target(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? path : target;
}

} // namespace

std::optional<QByteArray> SettingsFile::Read(const QString &path, QString *problem)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (stat(name.constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QByteArray();
        return Refuse(problem, qt_error_string(errno));
    }
    // The type is known before opening: opening a FIFO or a device can wait or act.
    if (const QString wrong = Checked(info); !wrong.isEmpty())
        return Refuse(problem, wrong);
    // Without waiting, should a FIFO have taken the file's place since.
    const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(problem, qt_error_string(errno));
    QByteArray data;
    QString wrong = fstat(fd, &info) == 0 ? Checked(info) : qt_error_string(errno);
    if (wrong.isEmpty()) {
        // One byte more than allowed tells a file that grew since.
        data.resize(MaxSize + 1);
        qsizetype size = 0;
        for (ssize_t n = 1; n != 0 && size < data.size();) {
            n = read(fd, data.data() + size, size_t(data.size() - size));
            if (n < 0 && errno != EINTR) {
                wrong = qt_error_string(errno);
                break;
            }
            size += n > 0 ? n : 0;
        }
        data.truncate(size);
        if (size > MaxSize)
            wrong = TooLarge();
    }
    close(fd);
    if (!wrong.isEmpty())
        return Refuse(problem, wrong);
    return data;
}

bool SettingsFile::Replace(const QString &path, const QByteArray &data, QString *problem)
{
    const QString target = Target(path);
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray leftover = QFile::encodeName(LeftoverPath(target));
    struct stat old {};
    const bool existed = stat(targetName.constData(), &old) == 0;
    // A file past the limit would not be read next time: better to keep the one there is.
    const QString wrong = data.size() > MaxSize ? TooLarge() : existed ? Checked(old) : QString();
    if (!wrong.isEmpty()) {
        *problem = wrong;
        return false;
    }

    // Written unnamed where the file system allows, so a kill while writing
    // leaves nothing; it gets the leftover's name only for the moment before
    // the rename, and that one name is removed by the next run.
    unlink(leftover.constData());
    int fd = open(QFile::encodeName(QFileInfo(target).path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = open(leftover.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool done = fd >= 0 && WriteAll(fd, data) && (!existed || fchmod(fd, old.st_mode & 07777) == 0) && fsync(fd) == 0;
    if (done && unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        done = linkat(AT_FDCWD, self.constData(), AT_FDCWD, leftover.constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    done = done && rename(leftover.constData(), targetName.constData()) == 0;
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (done)
        return true;
    unlink(leftover.constData());
    *problem = qt_error_string(error);
    return false;
}

void SettingsFile::RemoveLeftover(const QString &path)
{
    // Only one of ours: a link may lead into another user's folder.
    const QByteArray leftover = QFile::encodeName(LeftoverPath(Target(path)));
    struct stat info {};
    if (lstat(leftover.constData(), &info) == 0 && info.st_uid == geteuid())
        unlink(leftover.constData());
}

QString SettingsFile::LeftoverPath(const QString &path)
{
    return path + QLatin1String(".saving");
}
