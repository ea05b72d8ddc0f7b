/*
 * Steers an emulated CD drive through two text files in a temporary folder: a state file written
 * here, and a ".seen" file beside it that is read for the counts. An environment variable carries
 * the state file's path. Each setter changes its members and then has write() put out the complete
 * state, so earlier settings stay in force.
 */
#include "EmulatedDrive.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

EmulatedDrive::EmulatedDrive(const QString &path)
    : node(path)
    , state(folder.filePath(QStringLiteral("drive")))
{
    // The state is on disk before the variable names it.
    write();
    qputenv("VANTREL_EMULATED_DRIVE", QFile::encodeName(state));
}

EmulatedDrive::~EmulatedDrive()
{
    // An EmulatedDrive made later may have put its own path here; that one is left in place.
    if (qgetenv("VANTREL_EMULATED_DRIVE") == QFile::encodeName(state))
        qunsetenv("VANTREL_EMULATED_DRIVE");
}

bool EmulatedDrive::emulated() const
{
    struct stat status {};
    return ::stat(QFile::encodeName(node).constData(), &status) == 0 && S_ISBLK(status.st_mode);
}

void EmulatedDrive::insert(const QString &cue)
{
    disc = cue;
    trayOpen = false;
    write();
}

void EmulatedDrive::setTrayOpen(bool open)
{
    trayOpen = open;
    write();
}

void EmulatedDrive::setSpinUp(int milliseconds)
{
    spinUpMs = milliseconds;
    write();
}

void EmulatedDrive::setSpeed(int times)
{
    speed = times;
    write();
}

void EmulatedDrive::addBadSectors(int first, int count, int delayMs)
{
    // Ranges add up over the calls, but one delay serves them all: the latest call's.
    bad.append({first, count});
    badDelayMs = delayMs;
    write();
}

void EmulatedDrive::setUnplugged(bool gone)
{
    unplugged = gone;
    write();
}

void EmulatedDrive::write()
{
    QString text = QStringLiteral("path %1\ntray %2\nspin_up_ms %3\nspeed %4\nbad_delay_ms %5\nunplugged %6\n")
                       .arg(node, trayOpen ? "open" : "closed")
                       .arg(spinUpMs)
                       .arg(speed)
                       .arg(badDelayMs)
                       .arg(unplugged ? 1 : 0);
    if (!disc.isEmpty())
        text += QStringLiteral("disc %1\n").arg(disc);
    // One line a range: first 100 and count 5 give "bad 100 5".
    for (const auto &[first, count] : bad)
        text += QStringLiteral("bad %1 %2\n").arg(first).arg(count);
    // Replaced whole, so the drive never reads half a state.
    QSaveFile file(state);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

EmulatedDrive::Seen EmulatedDrive::seen() const
{
    Seen seen;
    QFile file(state + QStringLiteral(".seen"));
    // No file reads as nothing asked: zero counts and empty lists.
    if (!file.open(QIODevice::ReadOnly))
        return seen;
    // Each line is a key and its numbers: "speeds 4 8" appends 4 and 8, while a key not named
    // below goes into asked with its first number. A missing number reads 0, and the empty piece
    // after the last newline is skipped.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        const QString key = QString::fromLatin1(words.value(0));
        const qint64 value = words.value(1).toLongLong();
        if (key == QLatin1String("read_cd_sectors"))
            seen.sectorsRead = value;
        else if (key == QLatin1String("eject_ioctl"))
            seen.ejectIoctl = int(value);
        else if (key == QLatin1String("eject_start_stop"))
            seen.ejectStartStop = int(value);
        else if (key == QLatin1String("most_open"))
            seen.mostOpen = int(value);
        else if (key == QLatin1String("speeds")) {
            for (int i = 1; i < words.size(); ++i)
                seen.speeds.append(words[i].toInt());
        } else if (key == QLatin1String("unplugged_calls")) {
            for (int i = 1; i < words.size(); ++i)
                seen.unpluggedCalls.append(words[i].toLongLong());
        } else if (!key.isEmpty())
            seen.asked.insert(key, int(value));
    }
    return seen;
}
