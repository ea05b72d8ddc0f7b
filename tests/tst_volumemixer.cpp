/*
 * Checks which program VolumeMixer::Open starts for a given desktop, Plasma version and set of
 * installed programs. The data method lists the cases, and the test method runs once for each in a
 * new temporary directory. It fills that directory with fake programs, makes it the whole PATH,
 * calls Open, then compares the returned flag and the line that the started script recorded.
 */
#include "platform/VolumeMixer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Vol opens the mixer of the desktop named in the environment, else any known
// mixer that is installed; here the installed programs are scripts on a PATH
// of the test's own, which write down their name and arguments when run.
class TestVolumeMixer : public QObject
{
    Q_OBJECT

    static bool InstallFake(const QString &dir, const QString &name, const QString &record)
    {
        QFile file(dir + u'/' + name);
        // The script drops the directory from its own path and adds a space and the arguments only
        // if there are some, so a bare pavucontrol records no trailing space. It appends, so a
        // second start would show as an extra line. The record's path stands in single quotes and
        // must not contain one.
        const QByteArray script = "#!/bin/sh\necho \"${0##*/}${*:+ $*}\" >> '" + record.toUtf8() + "'\n";
        return file.open(QIODevice::WriteOnly) && file.write(script) == script.size()
               && file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        // A missing file reads as empty, so a caller can poll before the script has written
        // anything.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void opensTheDesktopsMixer_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("kdeVersion");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("started");

        const QStringList everything{"gnome-control-center", "kcmshell5",      "kcmshell6",
                                     "pavucontrol",          "pavucontrol-qt", "pwvucontrol"};
        QTest::newRow("GNOME") << "GNOME"
                               << "" << everything << "gnome-control-center sound";
        // The variable is a colon-separated list; "ubuntu" has no mixer of its own, so the search
        // goes on to GNOME.
        QTest::newRow("GNOME, later in the list") << "ubuntu:GNOME"
                                                  << "" << everything << "gnome-control-center sound";
        QTest::newRow("GNOME without its settings") << "GNOME"
                                                    << "" << QStringList{"pwvucontrol"} << "pwvucontrol";
        QTest::newRow("Plasma 5") << "KDE"
                                  << "5" << everything << "kcmshell5 kcm_pulseaudio";
        QTest::newRow("Plasma 6") << "KDE"
                                  << "6" << everything << "kcmshell6 kcm_pulseaudio";
        // A known version is binding: kcmshell6 is passed over under Plasma 5, and a general mixer
        // is taken.
        QTest::newRow("Plasma 5 with only 6's tool")
            << "KDE"
            << "5" << QStringList{"kcmshell6", "pavucontrol-qt"} << "pavucontrol-qt";
        QTest::newRow("Plasma, version unknown, 5 installed")
            << "KDE"
            << "" << QStringList{"kcmshell5"} << "kcmshell5 kcm_pulseaudio";
        // Without a version either tool will do, and the newer one wins.
        QTest::newRow("Plasma, version unknown, both installed") << "KDE"
                                                                 << "" << everything << "kcmshell6 kcm_pulseaudio";
        QTest::newRow("first desktop with its mixer")
            << "KDE:GNOME"
            << "" << QStringList{"gnome-control-center"} << "gnome-control-center sound";
        QTest::newRow("XFCE") << "XFCE"
                              << "" << everything << "pavucontrol";
        QTest::newRow("unknown desktop") << "X-Cinnamon"
                                         << "" << QStringList{"pavucontrol-qt", "pwvucontrol"} << "pavucontrol-qt";
        QTest::newRow("no desktop") << ""
                                    << "" << QStringList{"pwvucontrol"} << "pwvucontrol";
        // An empty last column means that Open must return false and start nothing.
        QTest::newRow("other desktops' tools are not mixers")
            << "XFCE"
            << "6" << QStringList{"gnome-control-center", "kcmshell6"} << "";
        QTest::newRow("nothing installed") << "GNOME"
                                           << "" << QStringList{} << "";
    }

    void opensTheDesktopsMixer()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, kdeVersion);
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString record = bin.filePath("record");
        for (const QString &program : installed)
            QVERIFY(InstallFake(bin.path(), program, record));
        // PATH is put back before the first check after Open, because a failing check returns from
        // the method at once and would leave PATH naming a deleted directory.
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        qputenv("KDE_SESSION_VERSION", kdeVersion.toUtf8());

        const bool opened = VolumeMixer::Open();
        qputenv("PATH", savedPath);
        QCOMPARE(opened, !started.isEmpty());
        // The script runs as a separate process and may write after Open has returned, so the
        // record is polled; the newline is the one echo adds.
        if (opened)
            QTRY_COMPARE(Read(record), (started + u'\n').toUtf8());
        else
            QVERIFY(!QFile::exists(record));
    }
};

QTEST_GUILESS_MAIN(TestVolumeMixer)
#include "tst_volumemixer.moc"
