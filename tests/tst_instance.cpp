#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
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
    void End()
    {
        process.write("\n");
        process.closeWriteChannel();
        process.waitForFinished(10000);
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
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                     QFileDevice::FileModificationTime));
        QVERIFY(InstanceLock(App).AnotherIsRunning());
        // Another application's lock is its own.
        QVERIFY(!InstanceLock("OtherApp").AnotherIsRunning());

        first.End();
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

    void programFolderHoldsTheRunningProgram()
    {
        QCOMPARE(ProgramFolder::Path(),
                 QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
        QVERIFY(QFile::exists(ProgramFolder::Path() + "/tst_instance"));
    }

    void launcherStartsTheFirstProgramThatStarts()
    {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString marker = bin.filePath("started");
        // Found on PATH but cannot start: its interpreter does not exist.
        QVERIFY(WriteScript(bin.filePath("broken-mixer"), "#!/nonexistent/interpreter\n"));
        QVERIFY(WriteScript(bin.filePath("mixer"),
                            "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n"));
        QVERIFY(WriteScript(bin.filePath("later-mixer"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "-later'\n"));
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());

        const bool started = ProgramLauncher::StartFirstFound(
            {"missing-mixer", "broken-mixer", "mixer", "later-mixer"});
        QVERIFY(started);
        // Started with no arguments.
        QTRY_COMPARE(ReadFile(marker), QByteArray("0\n"));
        QVERIFY(!QFile::exists(marker + "-later"));

        // Names are never handed to a shell.
        const bool shellStarted = ProgramLauncher::StartFirstFound(
            {"mixer; touch " + marker + "-shell", "$(touch " + marker + "-shell)"});
        qputenv("PATH", savedPath);
        QVERIFY(!shellStarted);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker + "-shell"));
    }

    void launcherFailsWhenNoneIsFound()
    {
        QVERIFY(!ProgramLauncher::StartFirstFound({}));
        QVERIFY(!ProgramLauncher::StartFirstFound({"no-such-mixer-anywhere", ""}));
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
