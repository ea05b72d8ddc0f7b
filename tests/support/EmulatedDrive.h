#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

// A test's CD drive: sets up and changes the drive that the preloaded
// vantrel_emulated_drive library answers for, while the player runs, and reads
// back what the drive was asked. The drive rereads its state whenever this
// writes it; each EmulatedDrive starts the drive's counts afresh.
// Thread rule: the thread that made it only.
class EmulatedDrive
{
public:
    // What the drive saw since this EmulatedDrive was made.
    struct Seen {
        QMap<QString, int> asked;     // "ioctl_CDROMEJECT", "packet_BE" (a command by its opcode), "open", "read"...
        qint64 sectorsRead = 0;       // by READ CD
        QList<int> speeds;            // each speed selected, 0 for the drive's maximum
        int ejectIoctl = 0;           // ejects by CDROMEJECT
        int ejectStartStop = 0;       // ejects by START STOP UNIT
        int mostOpen = 0;             // the most descriptors open on the drive at once
        QList<qint64> unpluggedCalls; // ms after the drive noticed it was unplugged, one per call made since
        int count(const QString &what) const { return asked.value(what); }
    };

    // The drive at `path`, tray closed and empty; other drives of the system are hidden.
    explicit EmulatedDrive(const QString &path = QStringLiteral("/dev/cdrom"));
    ~EmulatedDrive();
    EmulatedDrive(const EmulatedDrive &) = delete;
    EmulatedDrive &operator=(const EmulatedDrive &) = delete;

    // Whether the library answers in this process (the test runs with it preloaded).
    bool emulated() const;
    QString path() const { return node; }

    // The disc of a CUE sheet over BIN files goes in and the tray closes; "REM SESSION 02"
    // before a track starts a second session. Empty: no disc.
    void insert(const QString &cue);
    void setTrayOpen(bool open);
    // NOT READY (becoming ready) for this long after the tray closes on a disc.
    void setSpinUp(int milliseconds);
    // Reads at this many times 75 sectors a second; 0: as fast as asked.
    void setSpeed(int times);
    // Sectors no read gets, each failed read taking `delayMs`.
    void addBadSectors(int first, int count, int delayMs);
    // Every call on an open descriptor fails with ENODEV, the node is gone.
    void setUnplugged(bool unplugged);

    Seen seen() const;

private:
    void write();

    QTemporaryDir folder;
    QString node;
    QString state;
    QString disc;
    bool trayOpen = false;
    int spinUpMs = 0;
    int speed = 0;
    QList<QPair<int, int>> bad;
    int badDelayMs = 0;
    bool unplugged = false;
};
