#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramLauncher.h"
#include "platform/desktop/HandOffChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>

#include <iostream>
#include <optional>
#include <string>

namespace {

const QString App = QStringLiteral("VantrelAudio");

// Run as "tst_instance hold <application>": takes the lock like a second copy
// of the program, says what it found, and keeps it until told to end.
int HoldLock(const QString &application)
{
    InstanceLock lock(application);
    std::cout << (lock.AnotherIsRunning() ? "another" : "first") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// A second copy of this test binary holding the lock.
class OtherCopy
{
public:
    explicit OtherCopy(const QString &application)
    {
        process.start(QCoreApplication::applicationFilePath(), {"hold", application});
        if (process.waitForReadyRead(10000))
            found = QString::fromUtf8(process.readLine()).trimmed();
    }
    ~OtherCopy()
    {
        process.kill();
        process.waitForFinished();
    }
    // True once the copy has ended; a sanitized build scans for leaks on its way out.
    bool End()
    {
        process.write("\n");
        process.closeWriteChannel();
        return process.waitForFinished(30000);
    }
    void Crash()
    {
        process.kill();
        process.waitForFinished(10000);
    }

    QString found; // "first" or "another"
    QProcess process;
};

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
           && file.setPermissions(file.permissions() | QFile::ExeOwner);
}

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir runtime;

private slots:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    void firstCopyRunsAndKeepsTheLock()
    {
        InstanceLock lock(App);
        QVERIFY(!lock.AnotherIsRunning());
        QVERIFY(!lock.AnotherIsRunning());
        QVERIFY(QFile::exists(runtime.filePath("VantrelAudio.lock")));
        OtherCopy second(App);
        QCOMPARE(second.found, "another");
    }

    void lockIsFreedWithTheObject()
    {
        {
            InstanceLock lock(App);
            QVERIFY(!lock.AnotherIsRunning());
        }
        OtherCopy next(App);
        QCOMPARE(next.found, "first");
    }

    void anotherLiveProcessIsSeen()
    {
        OtherCopy first(App);
        QCOMPARE(first.found, "first");
        QVERIFY(InstanceLock(App).AnotherIsRunning());
        // However long it has run.
        QFile lockFile(runtime.filePath("VantrelAudio.lock"));
        QVERIFY(lockFile.open(QIODevice::ReadOnly));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        QVERIFY(InstanceLock(App).AnotherIsRunning());
        // Another application's lock is its own.
        QVERIFY(!InstanceLock("OtherApp").AnotherIsRunning());

        QVERIFY2(first.End(), "the first copy did not end");
        QVERIFY(!InstanceLock(App).AnotherIsRunning());
    }

    void crashedCopyDoesNotBlock()
    {
        OtherCopy first(App);
        QCOMPARE(first.found, "first");
        first.Crash();
        // Its lock file is left behind, naming a process that is gone.
        QVERIFY(QFile::exists(runtime.filePath("VantrelAudio.lock")));
        InstanceLock next(App);
        QVERIFY(!next.AnotherIsRunning());
    }

    // Whatever the lock file holds, only a live copy of this program keeps
    // the next one from running.
    void lockFileContents_data()
    {
        QTest::addColumn<QString>("owner"); // the process whose id the lock names as %1
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("another");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("empty") << "none" << QByteArray() << false;
        QTest::newRow("garbage") << "none" << QByteArray("\x00\xff\x7f junk\n\n[]=\n", 13) << false;
        QTest::newRow("id out of range") << "none"
                                         << "99999999999999999999\ntst_instance\n" + host + '\n'
                                         << false;
        QTest::newRow("negative id") << "none"
                                     << "-1\ntst_instance\n" + host + '\n'
                                     << false;
        QTest::newRow("a process that ended") << "ended"
                                              << "%1\ntst_instance\n" + host + '\n'
                                              << false;
        QTest::newRow("a live process of another program, named as it") << "other program"
                                                                        << "%1\nsleep\n" + host + '\n'
                                                                        << false;
        // A crashed run whose process id came round to this one.
        QTest::newRow("this very process") << "this"
                                           << "%1\ntst_instance\n" + host + '\n'
                                           << false;
        QTest::newRow("a live copy") << "live copy" << QByteArray() << true;
        QTest::newRow("a live copy whose lock was written over") << "live copy" << QByteArray("garbage") << true;
    }
    void lockFileContents()
    {
        QFETCH(QString, owner);
        QFETCH(QByteArray, content);
        QFETCH(bool, another);
        const QString path = runtime.filePath("VantrelAudio.lock");
        QProcess other;
        qint64 pid = QCoreApplication::applicationPid();
        if (owner == "ended" || owner == "other program") {
            other.start("sleep", {"60"});
            QVERIFY(other.waitForStarted(10000));
            pid = other.processId();
        }
        if (owner == "ended") {
            other.kill();
            QVERIFY(other.waitForFinished(10000));
        }
        std::optional<OtherCopy> copy;
        if (owner == "live copy") {
            copy.emplace(App);
            QCOMPARE(copy->found, "first");
        }
        if (owner != "live copy" || !content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(content).replace("%1", QByteArray::number(pid)));
        }

        const QByteArray before = ReadFile(path);
        InstanceLock lock(App);
        QCOMPARE(lock.AnotherIsRunning(), another);
        if (another) {
            // The live copy's lock is left as it is.
            QCOMPARE(ReadFile(path), before);
        } else {
            // A stale one is replaced by this process's.
            qint64 named = 0;
            QString host;
            QString program;
            QVERIFY(QLockFile(path).getLockInfo(&named, &host, &program));
            QCOMPARE(named, QCoreApplication::applicationPid());
        }
        other.kill();
        other.waitForFinished(10000);
    }

    // Only the user reaches the running copy: its socket is theirs alone,
    // whatever the umask, in a folder no one else can enter, which Qt gives
    // (the runtime folder, else one of its own in the temporary folder) or
    // none; then nothing listens, here or anywhere else.
    void handOffSocketIsPrivate_data()
    {
        QTest::addColumn<int>("runtimeMode");
        QTest::addColumn<bool>("tempUsable");
        QTest::addColumn<QString>("socketFolder"); // "runtime", "temp": Qt's own there; empty: none
        QTest::newRow("private runtime folder") << 0700 << true << "runtime";
        QTest::newRow("runtime folder others can enter") << 0755 << true << "temp";
        QTest::newRow("no private folder to be had") << 0755 << false << "";
    }
    void handOffSocketIsPrivate()
    {
        QFETCH(int, runtimeMode);
        QFETCH(bool, tempUsable);
        QFETCH(QString, socketFolder);
        QTemporaryDir folder;
        QTemporaryDir temp;
        QVERIFY(folder.isValid() && temp.isValid());
        QCOMPARE(chmod(QFile::encodeName(folder.path()).constData(), mode_t(runtimeMode)), 0);
        // A file where Qt would make its own folder.
        const QString own = temp.filePath(QStringLiteral("runtime-%1").arg(getpwuid(geteuid())->pw_name));
        QVERIFY(tempUsable || QFile(own).open(QIODevice::WriteOnly));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
        qputenv("TMPDIR", temp.path().toUtf8());
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
            savedTemp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTemp);
        });

        const mode_t umasked = umask(0);
        HandOffChannel channel;
        const bool listening = channel.Listen("HandOff");
        umask(umasked);
        QCOMPARE(listening, !socketFolder.isEmpty());
        QCOMPARE(HandOffChannel::Send("HandOff", "file:///a.wav"), listening);
        QVERIFY(!QFileInfo::exists("/HandOff.open"));
        if (socketFolder.isEmpty())
            return;
        const QString path = socketFolder == "runtime" ? folder.path() : own;
        struct stat socket {};
        struct stat parent {};
        QCOMPARE(stat(QFile::encodeName(path + "/HandOff.open").constData(), &socket), 0);
        QVERIFY(S_ISSOCK(socket.st_mode));
        QCOMPARE(socket.st_mode & 07777, mode_t(0600));
        QCOMPARE(stat(QFile::encodeName(path).constData(), &parent), 0);
        QCOMPARE(parent.st_mode & 07777, mode_t(0700));
        QCOMPARE(parent.st_uid, geteuid());
    }

    void programFolderHoldsTheRunningProgram()
    {
        QCOMPARE(ProgramFolder::Path(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
        QVERIFY(QFile::exists(ProgramFolder::Path() + "/tst_instance"));
    }

    void launcherStartsTheFirstProgramThatStarts()
    {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString marker = bin.filePath("started");
        // Found on PATH but cannot start: its interpreter does not exist.
        QVERIFY(WriteScript(bin.filePath("broken-mixer"), "#!/nonexistent/interpreter\n"));
        QVERIFY(WriteScript(bin.filePath("mixer"), "#!/bin/sh\nprintf '%s|' \"$@\" > '" + marker.toUtf8() + "'\n"));
        QVERIFY(WriteScript(bin.filePath("later-mixer"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "-later'\n"));
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());

        const bool started = ProgramLauncher::StartFirstFound(
            {{}, {"missing-mixer"}, {"broken-mixer"}, {"mixer", "sound", "two words"}, {"later-mixer"}});
        QVERIFY(started);
        // Each argument arrives whole.
        QTRY_COMPARE(ReadFile(marker), QByteArray("sound|two words|"));
        QVERIFY(!QFile::exists(marker + "-later"));

        // Names are never handed to a shell.
        const bool shellStarted = ProgramLauncher::StartFirstFound(
            {{"mixer; touch " + marker + "-shell"}, {"$(touch " + marker + "-shell)"}});
        qputenv("PATH", savedPath);
        QVERIFY(!shellStarted);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker + "-shell"));
    }

    void launcherFailsWhenNoneIsFound()
    {
        QVERIFY(!ProgramLauncher::StartFirstFound({}));
        QVERIFY(!ProgramLauncher::StartFirstFound({{"no-such-mixer-anywhere"}, {""}}));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "hold") == 0)
        return HoldLock(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance.moc"
