#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString App = QStringLiteral("VantrelAudio");
const QString Section = QStringLiteral("setting");

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Lets the process write files of at most `bytes`, as a full disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    QString configHome;

private slots:
    void init()
    {
        QVERIFY(home.isValid());
        configHome = home.filePath(QStringLiteral("%1-%2").arg(QTest::currentTestFunction(),
                                                                QTest::currentDataTag()));
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    }

    void filePathFollowsXdgConfigHome()
    {
        QCOMPARE(SettingsStore::FilePath(App), configHome + "/VantrelAudio/VantrelAudio.ini");

        const QByteArray savedHome = qgetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        const QString unset = SettingsStore::FilePath(QStringLiteral("Other"));
        qputenv("HOME", savedHome);
        QCOMPARE(unset, home.path() + "/.config/Other/Other.ini");
    }

    void panelSettingsLandInTheFile()
    {
        QVERIFY(SettingsStore::SaveSetting(App, Section, "top", "3000"));
        QVERIFY(SettingsStore::SaveSetting(App, Section, "Left", "1234"));
        QVERIFY(SettingsStore::SaveSetting(App, Section, "Dir", "/home/user/Music/"));
        QCOMPARE(ReadAll(SettingsStore::FilePath(App)),
                 QByteArray("[setting]\ntop=3000\nLeft=1234\nDir=/home/user/Music/\n"));
    }

    void missingGivesDefaultButEmptyIsAValue()
    {
        QCOMPARE(SettingsStore::GetSetting(App, Section, "Top", "3000"), "3000");
        QVERIFY(SettingsStore::SaveSetting(App, Section, "Dir", ""));
        // A run that chose no file stores "", which must not read back as the default.
        const QString dir = SettingsStore::GetSetting(App, Section, "Dir", "/program/");
        QVERIFY(!dir.isNull());
        QCOMPARE(dir, "");
        QCOMPARE(SettingsStore::GetSetting(App, Section, "Left", "3000"), "3000");
        QCOMPARE(SettingsStore::GetSetting(App, "other", "Dir", "x"), "x");
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "Dir" << "/home/user/Music/";
        QTest::newRow("japanese, full and half width")
            << "Dir" << QString::fromUtf8("/音楽/ＰＯＷＥＲ/ﾊﾞｰｼﾞｮﾝ情報/");
        QTest::newRow("outside the basic plane") << "Dir" << QString::fromUtf8("/🎵/");
        QTest::newRow("backslashes") << "Dir" << "C:\\Music\\";
        QTest::newRow("text that looks escaped") << "Dir" << "\\u0041\\n\\x";
        QTest::newRow("line breaks and tab") << "Dir" << "a\nb\r\nc\td";
        QTest::newRow("nul") << "Dir" << QString(QChar(0)) + "after";
        QTest::newRow("blanks at the edges") << "Dir" << "  two  ";
        QTest::newRow("ideographic spaces at the edges") << "Dir" << QString::fromUtf8("　x　");
        QTest::newRow("looks like a section") << "Dir" << "[setting]";
        QTest::newRow("comment marks and equals") << "Dir" << ";#=a=b";
        QTest::newRow("key with equals and brackets") << "[a=b];" << "v";
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QVERIFY(SettingsStore::SaveSetting(App, Section, "top", "1"));
        QVERIFY(SettingsStore::SaveSetting(App, Section, key, value));
        QVERIFY(SettingsStore::SaveSetting(App, Section, "Left", "2"));
        QCOMPARE(SettingsStore::GetSetting(App, Section, key, "default"), value);
        // Its neighbours are not disturbed by whatever the value holds.
        QCOMPARE(SettingsStore::GetSetting(App, Section, "top", "default"), "1");
        QCOMPARE(SettingsStore::GetSetting(App, Section, "Left", "default"), "2");
    }

    void keysAndSectionsIgnoreCase()
    {
        QVERIFY(SettingsStore::SaveSetting(App, Section, "Top", "100"));
        QVERIFY(SettingsStore::SaveSetting(App, "SETTING", "top", "200"));
        QCOMPARE(SettingsStore::GetSetting(App, "Setting", "TOP", "0"), "200");
        const QByteArray file = ReadAll(SettingsStore::FilePath(App));
        QCOMPARE(file, QByteArray("[setting]\ntop=200\n"));
    }

    void sectionsAndApplicationsAreSeparate()
    {
        QVERIFY(SettingsStore::SaveSetting(App, Section, "Dir", "a"));
        QVERIFY(SettingsStore::SaveSetting(App, "other", "Dir", "b"));
        QVERIFY(SettingsStore::SaveSetting("OtherApp", Section, "Dir", "c"));
        QCOMPARE(SettingsStore::GetSetting(App, Section, "Dir", ""), "a");
        QCOMPARE(SettingsStore::GetSetting(App, "other", "Dir", ""), "b");
        QCOMPARE(SettingsStore::GetSetting("OtherApp", Section, "Dir", ""), "c");
    }

    void damagedFileIsReadAsFarAsItMakesSense_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QByteArray junk;
        for (int i = 0; i < 512; ++i)
            junk.append(char((i * 37 + 11) % 256));
        QTest::newRow("garbage lines") << QByteArray("junk\n[setting]\n???\n=x\ntop=5\nLeft 6\n")
                                       << "5" << "none";
        QTest::newRow("binary junk around")
            << junk + "\n[setting]\ntop=7\n" + junk + "\n[setting]\nLeft=8\n" << "7" << "8";
        QTest::newRow("invalid utf-8 on its own line")
            << QByteArray("[setting]\n\xff\xfe\xc3=\x80\ntop=9\n") << "9" << "none";
        QTest::newRow("no section header") << QByteArray("top=1\nLeft=2\n") << "none" << "none";
        QTest::newRow("unclosed header") << QByteArray("[setting\ntop=1\n") << "none" << "none";
        QTest::newRow("windows line ends, blanks, bom")
            << QByteArray("\xEF\xBB\xBF[ setting ]\r\n  top = 3 \r\n") << "3" << "none";
        QTest::newRow("key given twice: the last holds")
            << QByteArray("[setting]\ntop=1\nTOP=2\n") << "2" << "none";
        QTest::newRow("empty file") << QByteArray() << "none" << "none";
    }
    void damagedFileIsReadAsFarAsItMakesSense()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, top);
        QFETCH(QString, left);
        const QString path = SettingsStore::FilePath(App);
        QVERIFY(WriteAll(path, content));
        QCOMPARE(SettingsStore::GetSetting(App, Section, "top", "none"), top);
        QCOMPARE(SettingsStore::GetSetting(App, Section, "Left", "none"), left);

        // Writing over it keeps what could be read and adds the new key.
        QVERIFY(SettingsStore::SaveSetting(App, Section, "Dir", "/d/"));
        QCOMPARE(SettingsStore::GetSetting(App, Section, "top", "none"), top);
        QCOMPARE(SettingsStore::GetSetting(App, Section, "Left", "none"), left);
        QCOMPARE(SettingsStore::GetSetting(App, Section, "Dir", "none"), "/d/");
    }

    void keysOutsideAnySectionSurviveAWrite()
    {
        const QString path = SettingsStore::FilePath(App);
        QVERIFY(WriteAll(path, "loose=1\n[setting]\ntop=2\n"));
        QVERIFY(SettingsStore::SaveSetting(App, Section, "Left", "3"));
        QCOMPARE(SettingsStore::GetSetting(App, "", "loose", "none"), "1");
        QCOMPARE(ReadAll(path), QByteArray("loose=1\n\n[setting]\ntop=2\nLeft=3\n"));
    }

    void unusableFolderFailsCleanly_data()
    {
        QTest::addColumn<QString>("blocker"); // a file where a folder is needed, or the reverse
        QTest::addColumn<bool>("isFolder");
        QTest::newRow("config home is a file") << "" << false;
        QTest::newRow("application folder is a file") << "/VantrelAudio" << false;
        QTest::newRow("settings file is a folder") << "/VantrelAudio/VantrelAudio.ini" << true;
    }
    void unusableFolderFailsCleanly()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, isFolder);
        const QString path = configHome + blocker;
        QVERIFY(isFolder ? QDir().mkpath(path) : WriteAll(path, "not a folder"));
        QVERIFY(!SettingsStore::SaveSetting(App, Section, "top", "1"));
        QCOMPARE(SettingsStore::GetSetting(App, Section, "top", "none"), "none");
        QCOMPARE(QFileInfo(path).isDir(), isFolder);
    }

    void failedWriteLeavesThePreviousFile()
    {
        QVERIFY(SettingsStore::SaveSetting(App, Section, "top", "3000"));
        const QString path = SettingsStore::FilePath(App);
        const QByteArray before = ReadAll(path);
        {
            FileSizeLimit fullDisk(1024);
            QVERIFY(!SettingsStore::SaveSetting(App, Section, "Dir", QString(8192, u'x')));
        }
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"VantrelAudio.ini"});
        QCOMPARE(SettingsStore::GetSetting(App, Section, "top", "none"), "3000");
    }
};

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
