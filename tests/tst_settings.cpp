/*
 * Tests the settings store and the file beneath it from outside: a test saves through a store or
 * plants something on disk, then compares values, raw bytes and folder contents. Before each test
 * row init() points XDG_CONFIG_HOME at a folder named after that row, so what one row leaves
 * behind does not reach the next. Save and Get each build a store of their own, so a value passes
 * between them through the file. The program also has a second role: started with save-forever, it
 * is the writer that killedWhileSaving() starts and kills.
 */
#include "platform/settings/SettingsFile.h"
#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

const QString App = QStringLiteral("VantrelAudio");
const QString Section = QStringLiteral("setting");
// Files given to this user belong to someone other than the process, since the tests do so only
// when running as root.
constexpr uid_t Nobody = 65534;

// A file that cannot be opened gives the same empty array as an empty file, so compare with bytes
// that are not empty when the file's presence matters.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the missing folders on the way and cuts an existing file to nothing first. The result of
// mkpath is not looked at, because the open fails when the folder is missing.
bool WriteAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// One store's whole life: what a shut-down does.
bool Save(const QString &section, const QString &key, const QString &value, const QString &application = App)
{
    SettingsStore store(application);
    store.SaveSetting(section, key, value);
    return store.Commit();
}

QString Get(const QString &section, const QString &key, const QString &defaultValue, const QString &application = App)
{
    // A store of its own for the read, so the value comes from the file and not from what an
    // earlier store held in memory.
    return SettingsStore(application).GetSetting(section, key, defaultValue);
}

// Everything in the settings file's folder.
QStringList FolderEntries(const QString &path)
{
    // System is needed to list a FIFO or a broken link on Unix, and Hidden to list names that
    // begin with a dot; without them a stray file could go unnoticed.
    return QDir(QFileInfo(path).path())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What is at `path`, as far as can be told without opening anything but a regular file.
QString Describe(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    // isFile() looks through links, so neither a FIFO nor a link to /dev/zero is opened here,
    // where the read could block or run on without end. The cap keeps the 100 MB sparse file from
    // being loaded whole; its full size still goes into the text through info.size().
    const QByteArray head =
        info.isFile() && file.open(QIODevice::ReadOnly) ? file.read(2 * SettingsFile::MaxSize) : QByteArray();
    return QStringLiteral("link to '%1', %2, %3 bytes, owner %4, %5")
        .arg(info.symLinkTarget(), info.isFile()   ? "file"
                                   : info.isDir()  ? "folder"
                                   : info.exists() ? "special"
                                                   : "missing")
        .arg(info.size())
        .arg(info.ownerId())
        .arg(QString::fromLatin1(QCryptographicHash::hash(head, QCryptographicHash::Sha1).toHex()));
}

// `text` padded with a comment line to exactly `size` bytes.
QByteArray Padded(const QByteArray &text, qint64 size)
{
    // The semicolon and the line break account for the 2. A text of 16 bytes padded to 100 gets 82
    // times x: 16 + 1 + 82 + 1. The text must end in a line break, or the semicolon would join its
    // last line, and the size must be at least two bytes more than the text.
    return text + ';' + QByteArray(size - text.size() - 2, 'x') + '\n';
}

// Lets the process write files of at most `bytes`, as a full disk would.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, even for a log file that the test output goes to, so
    // keep the object's scope down to the write being tested.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // A write past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, as it does on a full disk.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered. A process without privileges may raise that again up to
        // the hard limit, which the destructor depends on.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal handler goes back, so no write can meet the limit
        // while the signal would be deadly.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

// Should the code under test wait on a FIFO, opens its other end after a
// deadline and closes it again, which frees a reader or writer stuck there,
// so the test fails instead of hanging.
class FifoDeadline
{
public:
    // The encoded name is captured by value, because the thread outlives this call. An empty name,
    // given for rows without a FIFO, makes the open fail, but running past the deadline is still
    // recorded.
    explicit FifoDeadline(const QString &fifo)
        : guard([this, name = QFile::encodeName(fifo)] {
            std::unique_lock hold(mutex);
            // wait_for returns the value of finished, so the loop ends as soon as the destructor
            // sets it. Otherwise it comes round every 20 seconds, which also frees a second open
            // that gets stuck after the first was released.
            while (!finished && !ended.wait_for(hold, std::chrono::seconds(20), [this] { return finished; })) {
                expired = true;
                // On Linux, opening a FIFO for both reading and writing does not block and serves
                // as the missing end for a reader and a writer alike.
                const int fd = open(name.constData(), O_RDWR | O_NONBLOCK);
                if (fd >= 0)
                    close(fd);
            }
        })
    {
    }
    ~FifoDeadline()
    {
        {
            // Setting the flag under the mutex keeps the change from slipping in between the
            // guard's check and its sleep. The inner block then releases the mutex before the
            // join; holding it there would deadlock, as the guard needs it to wake up.
            std::lock_guard hold(mutex);
            finished = true;
        }
        ended.notify_all();
        // A std::thread destroyed while still joinable ends the program.
        guard.join();
    }
    bool Expired()
    {
        std::lock_guard hold(mutex);
        return expired;
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool expired = false;
    // Must stay the last member. Members are initialised in the order of declaration, and the
    // thread uses the mutex, the condition and both flags as soon as it starts.
    std::thread guard;
};

// Run as "tst_settings save-forever": saves the three settings again and
// again, all three with the round's number, until killed.
int SaveForever()
{
    for (int round = 1;; ++round) {
        // A new store per round, so a kill can also land while a store starts up on the file of
        // the round before.
        SettingsStore store(App);
        store.SaveSetting(Section, "top", QString::number(round));
        store.SaveSetting(Section, "Left", QString::number(round));
        store.SaveSetting(Section, "Dir", QStringLiteral("/%1/").arg(round));
        if (!store.Commit())
            return 1;
        // Told only after the first commit has succeeded, so the parent knows that saving works
        // before it kills. The flush in endl matters: output to a pipe would otherwise sit in the
        // buffer.
        if (round == 1)
            std::cout << "saving" << std::endl;
    }
}

} // namespace

// A failing QVERIFY or QCOMPARE returns from the test function at once. Whatever must be undone
// therefore belongs in a destructor or ahead of the check.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run; it goes, with its contents, when the test object is destroyed.
    QTemporaryDir home;
    // Only the path is set by init(), not the folder, so a test starts with no settings folder at
    // all.
    QString configHome;

private slots:
    void init()
    {
        QVERIFY(home.isValid());
        // Function and row name together make the folder unique. A slash in a row name, as in
        // "link to /dev/zero", merely gives one more level of folders.
        configHome = home.filePath(QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    }

    void filePathFollowsXdgConfigHome()
    {
        QCOMPARE(SettingsStore::FilePath(App), configHome + "/VantrelAudio/VantrelAudio.ini");

        const QByteArray savedHome = qgetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        const QString unset = SettingsStore::FilePath(QStringLiteral("Other"));
        // Put back before the compare, since a failure there would return and leave the later
        // tests with the wrong HOME. XDG_CONFIG_HOME needs no such care, because init() sets it
        // again for the next test.
        qputenv("HOME", savedHome);
        QCOMPARE(unset, home.path() + "/.config/Other/Other.ini");
    }

    void panelSettingsLandInTheFile()
    {
        SettingsStore store(App);
        store.SaveSetting(Section, "top", "3000");
        store.SaveSetting(Section, "Left", "1234");
        store.SaveSetting(Section, "Dir", "/home/user/Music/");
        // Nothing is written before the commit.
        QVERIFY(!QFile::exists(SettingsStore::FilePath(App)));
        QVERIFY(store.Commit());
        // The raw bytes are compared to pin the format: keys in the order they were saved, spelt
        // as given, with slashes unescaped.
        QCOMPARE(ReadAll(SettingsStore::FilePath(App)),
                 QByteArray("[setting]\ntop=3000\nLeft=1234\nDir=/home/user/Music/\n"));
    }

    void missingGivesDefaultButEmptyIsAValue()
    {
        QCOMPARE(Get(Section, "Top", "3000"), "3000");
        QVERIFY(Save(Section, "Dir", ""));
        // A run that chose no file stores "", which must not read back as the default.
        const QString dir = Get(Section, "Dir", "/program/");
        // Needs its own check, because a null QString compares equal to "" and the next line would
        // let it through.
        QVERIFY(!dir.isNull());
        QCOMPARE(dir, "");
        QCOMPARE(Get(Section, "Left", "3000"), "3000");
        QCOMPARE(Get("other", "Dir", "x"), "x");
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "Dir"
                               << "/home/user/Music/";
        // Full-width and half-width forms must stay apart; a compatibility normalisation such as
        // NFKC would turn them into their ordinary forms.
        QTest::newRow("japanese, full and half width") << "Dir" << QString::fromUtf8("/音楽/ＰＯＷＥＲ/ﾊﾞｰｼﾞｮﾝ情報/");
        QTest::newRow("outside the basic plane") << "Dir" << QString::fromUtf8("/🎵/");
        QTest::newRow("backslashes") << "Dir"
                                     << "C:\\Music\\";
        // Ten plain characters, which must not come back as the letter A and a line break.
        QTest::newRow("text that looks escaped") << "Dir"
                                                 << "\\u0041\\n\\x";
        QTest::newRow("line breaks and tab") << "Dir"
                                             << "a\nb\r\nc\td";
        // The NUL is added as a QChar, since a string literal converted to QString would end at
        // it.
        QTest::newRow("nul") << "Dir" << QString(QChar(0)) + "after";
        QTest::newRow("blanks at the edges") << "Dir"
                                             << "  two  ";
        // QString::trimmed() removes these spaces too, so a reader that simply trims the value
        // would lose them.
        QTest::newRow("ideographic spaces at the edges") << "Dir" << QString::fromUtf8("　x　");
        QTest::newRow("looks like a section") << "Dir"
                                              << "[setting]";
        QTest::newRow("comment marks and equals") << "Dir"
                                                  << ";#=a=b";
        // Written unchanged, the line would be "[a=b];=v", and a split at the first equals sign
        // would give the key "[a".
        QTest::newRow("key with equals and brackets") << "[a=b];"
                                                      << "v";
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QVERIFY(Save(Section, "top", "1"));
        QVERIFY(Save(Section, key, value));
        // This later save starts from the file that already holds the odd value, so the value has
        // to survive being read and written out again, not just one read.
        QVERIFY(Save(Section, "Left", "2"));
        QCOMPARE(Get(Section, key, "default"), value);
        // Its neighbours are not disturbed by whatever the value holds.
        QCOMPARE(Get(Section, "top", "default"), "1");
        QCOMPARE(Get(Section, "Left", "default"), "2");
    }

    void keysAndSectionsIgnoreCase()
    {
        QVERIFY(Save(Section, "Top", "100"));
        QVERIFY(Save("SETTING", "top", "200"));
        QCOMPARE(Get("Setting", "TOP", "0"), "200");
        const QByteArray file = ReadAll(SettingsStore::FilePath(App));
        // The second save replaces the line of the first instead of adding one. The header keeps
        // its first spelling, while the key takes the latest.
        QCOMPARE(file, QByteArray("[setting]\ntop=200\n"));
    }

    void sectionsAndApplicationsAreSeparate()
    {
        QVERIFY(Save(Section, "Dir", "a"));
        QVERIFY(Save("other", "Dir", "b"));
        QVERIFY(Save(Section, "Dir", "c", "OtherApp"));
        QCOMPARE(Get(Section, "Dir", ""), "a");
        QCOMPARE(Get("other", "Dir", ""), "b");
        QCOMPARE(Get(Section, "Dir", "", "OtherApp"), "c");
    }

    void damagedFileIsReadAsFarAsItMakesSense_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QByteArray>("after"); // with Dir saved
        QByteArray junk;
        // 37 is odd, so 256 steps in a row reach each byte value once, and 512 steps reach each
        // twice, line breaks, brackets and equals signs included. The bytes are the same in each
        // run.
        for (int i = 0; i < 512; ++i)
            junk.append(char((i * 37 + 11) % 256));
        // What a save appends when it finds no usable [setting] header: a blank line, the header
        // and the key. The empty file has nothing to be set apart from, so its row drops the blank
        // line with mid(1).
        const QByteArray added("\n[setting]\nDir=/d/\n");
        // The new key goes below the last line of the section that holds a key, here top=5. "Left
        // 6" has no equals sign and does not count as one, so it ends up underneath.
        QTest::newRow("garbage lines") << QByteArray("junk\n[setting]\n???\n=x\ntop=5\nLeft 6\n") << "5"
                                       << "none" << QByteArray("junk\n[setting]\n???\n=x\ntop=5\nDir=/d/\nLeft 6\n");
        // Sections that share a name are read as one: top comes from the first and Left from the
        // second. The new key joins the second, after Left.
        QTest::newRow("binary junk around")
            << junk + "\n[setting]\ntop=7\n" + junk + "\n[setting]\nLeft=8\n"
            << "7"
            << "8" << junk + "\n[setting]\ntop=7\n" + junk + "\n[setting]\nLeft=8\nDir=/d/\n";
        QTest::newRow("invalid utf-8 on its own line")
            << QByteArray("[setting]\n\xff\xfe\xc3=\x80\ntop=9\n") << "9"
            << "none" << QByteArray("[setting]\n\xff\xfe\xc3=\x80\ntop=9\nDir=/d/\n");
        QTest::newRow("no section header") << QByteArray("top=1\nLeft=2\n") << "none"
                                           << "none"
                                           << "top=1\nLeft=2\n" + added;
        // Without its closing bracket the line opens no section, so top=1 belongs to none. The
        // last line also lacks a line break, which the save has to add before it appends.
        QTest::newRow("unclosed header") << QByteArray("[setting\ntop=1") << "none"
                                         << "none"
                                         << "[setting\ntop=1\n" + added;
        // The old lines keep their CRLF ends and their blanks, while the added line ends in a
        // plain line feed.
        QTest::newRow("windows line ends, blanks, bom")
            << QByteArray("\xEF\xBB\xBF[ setting ]\r\n  top = 3 \r\n") << "3"
            << "none" << QByteArray("\xEF\xBB\xBF[ setting ]\r\n  top = 3 \r\nDir=/d/\n");
        QTest::newRow("key given twice: the last holds") << QByteArray("[setting]\ntop=1\nTOP=2\n") << "2"
                                                         << "none" << QByteArray("[setting]\ntop=1\nTOP=2\nDir=/d/\n");
        QTest::newRow("empty file") << QByteArray() << "none"
                                    << "none" << added.mid(1);
    }
    void damagedFileIsReadAsFarAsItMakesSense()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, top);
        QFETCH(QString, left);
        const QString path = SettingsStore::FilePath(App);
        QVERIFY(WriteAll(path, content));
        QCOMPARE(Get(Section, "top", "none"), top);
        QCOMPARE(Get(Section, "Left", "none"), left);

        // Writing over it keeps every line of it and adds the new key.
        QVERIFY(Save(Section, "Dir", "/d/"));
        // QTEST compares with the named column of the current row, here the bytes expected once
        // Dir is saved.
        QTEST(ReadAll(path), "after");
        QCOMPARE(Get(Section, "top", "none"), top);
        QCOMPARE(Get(Section, "Left", "none"), left);
        QCOMPARE(Get(Section, "Dir", "none"), "/d/");
    }

    void keysOutsideAnySectionSurviveAWrite()
    {
        const QString path = SettingsStore::FilePath(App);
        QVERIFY(WriteAll(path, "loose=1\n[setting]\ntop=2\n"));
        QVERIFY(Save(Section, "Left", "3"));
        // An empty section name stands for the lines above the first header, so other=4 lands
        // below loose=1 and not at the end of the file.
        QVERIFY(Save("", "other", "4"));
        QCOMPARE(Get("", "loose", "none"), "1");
        QCOMPARE(ReadAll(path), QByteArray("loose=1\nother=4\n[setting]\ntop=2\nLeft=3\n"));

        // The first key outside any section goes at the very top, after a byte order mark.
        QVERIFY(WriteAll(path, "\xEF\xBB\xBF[setting]\ntop=2\n"));
        QVERIFY(Save("", "first", "0"));
        // The literal is split after \xBF because a hex escape takes in all the hex digits that
        // follow, and the f of "first" is one.
        QCOMPARE(ReadAll(path), QByteArray("\xEF\xBB\xBF"
                                           "first=0\n[setting]\ntop=2\n"));
    }

    // Whatever stands in the settings file's place: read only when it is a
    // regular file of sane size, replaced only then, and never waited on.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("top"); // as read, "default" when not read
        QTest::addColumn<bool>("written");
        QTest::addColumn<QByteArray>("after"); // the file after the commit, when written

        const QByteArray saved("[setting]\ntop=111\nLeft=222\nDir=/d/\n");
        const QByteArray top1("[setting]\ntop=1\n");
        QTest::newRow("fifo") << "fifo" << QByteArray() << "default" << false << QByteArray();
        QTest::newRow("link to /dev/zero") << "zero" << QByteArray() << "default" << false << QByteArray();
        QTest::newRow("folder") << "folder" << QByteArray() << "default" << false << QByteArray();
        QTest::newRow("huge, sparse") << "sparse" << top1 << "default" << false << QByteArray();
        // The limit is inclusive: one byte more and the file is not read, while the next row, at
        // exactly MaxSize, is.
        QTest::newRow("a byte over the limit")
            << "file" << Padded(top1, SettingsFile::MaxSize + 1) << "default" << false << QByteArray();
        // Read, but the new settings would take it past the limit, out of reach of the next run.
        QTest::newRow("at the limit") << "file" << Padded(top1, SettingsFile::MaxSize) << "1" << false << QByteArray();

        // The lines come to 607,780 bytes, which has to stay under MaxSize for the row to be read
        // and written. More keys or longer values could turn it into a test of the limit.
        QByteArray keys;
        for (int i = 0; i < 30000; ++i)
            keys += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + '\n';
        QTest::newRow("many keys") << "file"
                                   << "[other]\n" + keys + top1 << "1" << true << "[other]\n" + keys + saved;

        // Of TOP=1 and top=2 the last one holds, and just that line is rewritten. Left gets its
        // new value but keeps its CRLF end. The Dir of [other] is left alone; the new one goes
        // after Left, above the closing comment.
        QTest::newRow("comments, odd lines, duplicates, other sections kept")
            << "file"
            << QByteArray("; kept as written\n# this too\na line without equals\nloose=1\n[setting]\nTOP=1\n"
                          "top=2\nunknown=x\n\n[other]\nDir=/other/\n[setting]\nLeft=3\r\n; last comment")
            << "2" << true
            << QByteArray("; kept as written\n# this too\na line without equals\nloose=1\n[setting]\nTOP=1\n"
                          "top=111\nunknown=x\n\n[other]\nDir=/other/\n[setting]\nLeft=222\r\nDir=/d/\n; last comment");
        QTest::newRow("link to a file") << "link" << top1 << "1" << true << saved;
        QTest::newRow("link to another user's file") << "foreign link" << top1 << "default" << false << QByteArray();
        QTest::newRow("another user's file") << "foreign" << top1 << "default" << false << QByteArray();
        QTest::newRow("no file") << "none" << QByteArray() << "default" << true << saved;
    }
    void hostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, top);
        QFETCH(bool, written);
        QFETCH(QByteArray, after);
        const QString path = SettingsStore::FilePath(App);
        const QByteArray name = QFile::encodeName(path);
        const bool foreign = kind.startsWith("foreign");
        // Only root may give files away. Root also passes the permission checks, so the refusal
        // these rows expect has to come from a look at the owner.
        if (foreign && geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The kinds file, sparse and foreign reach the last branch and start as plain files. Both
        // link kinds get a target outside the settings folder, so that folder holds nothing but
        // the link.
        if (kind == "fifo")
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", path));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind.endsWith("link"))
            QVERIFY(WriteAll(configHome + "/elsewhere.ini", content)
                    && QFile::link(configHome + "/elsewhere.ini", path));
        else if (kind != "none")
            QVERIFY(WriteAll(path, content));
        // Growing a file with truncate leaves a hole that reads as zeros, so the 100 MB take up
        // hardly any disk space behind the real text.
        if (kind == "sparse")
            QCOMPARE(truncate(name.constData(), 100 * 1024 * 1024), 0);
        // Another user's file, and beside it what looks like a leftover of ours but is theirs.
        const QString theirs = SettingsFile::LeftoverPath(QFileInfo(path).canonicalFilePath());
        if (foreign)
            for (const QString &file : {QFileInfo(path).canonicalFilePath(), theirs})
                QVERIFY(WriteAll(file, content) && chown(QFile::encodeName(file).constData(), Nobody, Nobody) == 0);
        // Taken after the change of owner, so that the later compare covers the owner as well.
        const QString before = Describe(path);

        // Qt Test fails a test when a message announced this way does not arrive, so these lines
        // demand the warning as well as hide it. They must come before the store is made.
        if (top == "default" && kind != "none")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings file .* not used, and left as it is: "));
        else if (!written)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings file .* not written: "));
        {
            // Declared before the store, so it is destroyed after it and still keeps watch while
            // the store goes away.
            FifoDeadline deadline(kind == "fifo" ? path : QString());
            SettingsStore store(App);
            QCOMPARE(store.GetSetting(Section, "top", "default"), top);
            store.SaveSetting(Section, "top", "111");
            store.SaveSetting(Section, "Left", "222");
            store.SaveSetting(Section, "Dir", "/d/");
            QCOMPARE(store.Commit(), written);
            // What is not read is not replaced either, whoever asks.
            QString problem;
            if (top == "default" && kind != "none") {
                QVERIFY(!SettingsFile::Replace(path, "[setting]\n", &problem));
                QVERIFY(!problem.isEmpty());
                QCOMPARE(problem.contains("another user"), foreign);
            }
            QVERIFY2(!deadline.Expired(), "waited on the FIFO");
        }
        if (written)
            QCOMPARE(ReadAll(path), after);
        else
            QCOMPARE(Describe(path), before);
        // A save through a link must change the target and leave the link standing; a rename onto
        // the link itself would turn it into a plain file.
        QCOMPARE(QFileInfo(path).isSymLink(), kind == "zero" || kind.endsWith("link"));
        // Beside the settings file nothing may remain. The planted leftover is expected in this
        // folder for the foreign file alone, as for the foreign link it lies next to the target.
        QStringList entries(QFileInfo(path).fileName());
        if (kind == "foreign")
            entries += QFileInfo(theirs).fileName();
        QCOMPARE(FolderEntries(path), entries);
        if (foreign)
            QCOMPARE(ReadAll(theirs), content);
    }

    // Killed at any moment of its saving, a run leaves the file as it was or
    // with all three new settings, and no more than one leftover file, which
    // the next run removes.
    void killedWhileSaving()
    {
        const QString path = SettingsStore::FilePath(App);
        const QByteArray others("; comment\n[other]\nkey=value\n");
        QVERIFY(WriteAll(path, "[setting]\ntop=0\nLeft=0\nDir=/0/\n" + others));
        // The back references demand one number throughout: top=7, Left=7, Dir=/7/ matches, top=8
        // with Left=7 does not. The text planted above matches too, as round 0. The other lines
        // are escaped because they contain brackets.
        const QRegularExpression whole("^\\[setting\\]\ntop=(\\d+)\nLeft=\\1\nDir=/\\1/\n"
                                       + QRegularExpression::escape(others) + '$');
        for (int moment = 0; moment < 12; ++moment) {
            QProcess writer;
            // The child inherits XDG_CONFIG_HOME as init() set it and so saves to this very file.
            writer.start(QCoreApplication::applicationFilePath(), {"save-forever"});
            QVERIFY2(writer.waitForReadyRead(20000), "the writer did not start saving");
            // The time is in microseconds, so the kills come from 0 to 16.5 ms after the first
            // save was reported, spread over different points of a round.
            QThread::usleep(moment * 1500);
            writer.kill();
            QVERIFY(writer.waitForFinished(20000));
            // kill() sends SIGKILL, which leaves the writer no chance to tidy up. A normal exit
            // here would mean that a commit had failed and SaveForever() had returned 1.
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            const QByteArray text = ReadAll(path);
            QVERIFY2(whole.match(QString::fromUtf8(text)).hasMatch(), text);
            const QStringList left = FolderEntries(path);
            QVERIFY2(left == QStringList{"VantrelAudio.ini"}
                         || left == QStringList({"VantrelAudio.ini", "VantrelAudio.ini.saving"}),
                     qPrintable(left.join(", ")));
            // Making the store is enough to remove the leftover; nothing is read or saved through
            // it.
            SettingsStore next(App);
            QCOMPARE(FolderEntries(path), QStringList{"VantrelAudio.ini"});
        }
    }

    void leftoverOfACutShortSaveIsRemovedAtStart()
    {
        const QString path = SettingsStore::FilePath(App);
        QVERIFY(WriteAll(path, "[setting]\ntop=5\n"));
        // The leftover holds valid settings with another number, so reading 5 below shows that it
        // was not taken for the real file.
        QVERIFY(WriteAll(SettingsFile::LeftoverPath(path), "[setting]\ntop=6\n"));
        QCOMPARE(Get(Section, "top", "none"), "5");
        QCOMPARE(FolderEntries(path), QStringList{"VantrelAudio.ini"});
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
        // Either wording passes here, unlike in hostileFiles(), where the row decides which of the
        // two must come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings file .* not (used|written)"));
        SettingsStore store(App);
        QCOMPARE(store.GetSetting(Section, "top", "none"), "none");
        store.SaveSetting(Section, "top", "1");
        QVERIFY(!store.Commit());
        // What stood in the way must still be there and of the same kind, not cleared away to make
        // room.
        QCOMPARE(QFileInfo(path).isDir(), isFolder);
    }

    // A write makes a new file beside the one it replaces (a link's target)
    // and renames it over that one: a reader of the old file keeps it whole,
    // its mode stays, and nothing is left beside it, not even an older leftover.
    void writeRenamesANewFileOverTheOld_data()
    {
        QTest::addColumn<QString>("target"); // under the config home; the settings file links to it when it differs
        QTest::addColumn<int>("mode");
        QTest::newRow("private file") << "VantrelAudio/VantrelAudio.ini" << 0600;
        QTest::newRow("file others may read") << "VantrelAudio/VantrelAudio.ini" << 0644;
        QTest::newRow("link to a file in another folder") << "elsewhere/settings.ini" << 0640;
    }
    void writeRenamesANewFileOverTheOld()
    {
        QFETCH(QString, target);
        QFETCH(int, mode);
        const QString path = SettingsStore::FilePath(App);
        const QString file = configHome + u'/' + target;
        const QByteArray old("[setting]\ntop=1\n");
        QVERIFY(WriteAll(file, old));
        // Set explicitly, so the mode does not depend on the umask of whoever runs the tests.
        QCOMPARE(chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        if (file != path)
            QVERIFY(QDir().mkpath(QFileInfo(path).path()) && QFile::link(file, path));
        QVERIFY(WriteAll(SettingsFile::LeftoverPath(file), "[setting]\ntop=2\n"));
        QFile reader(file);
        // Opened before the save but not read until after it. The open file stays tied to the old
        // data when another is renamed over its name; had the save written in place, the reader
        // would find Left=3 too.
        QVERIFY(reader.open(QIODevice::ReadOnly));

        QVERIFY(Save(Section, "Left", "3"));
        QCOMPARE(reader.readAll(), old);
        QCOMPARE(ReadAll(path), old + "Left=3\n");
        struct stat after {};
        QCOMPARE(stat(QFile::encodeName(file).constData(), &after), 0);
        // The mask drops the file type bits, which st_mode holds along with the permissions.
        QCOMPARE(int(after.st_mode & 07777), mode);
        QCOMPARE(FolderEntries(file), QStringList(QFileInfo(file).fileName()));
        QCOMPARE(QFileInfo(path).isSymLink(), file != path);
    }

    void failedWriteLeavesThePreviousFile()
    {
        QVERIFY(Save(Section, "top", "3000"));
        const QString path = SettingsStore::FilePath(App);
        const QByteArray before = ReadAll(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings file .* not written: "));
        {
            // The new text needs more than 8,192 bytes, so its write breaks off at 1,024. The
            // block ends before the checks, which lifts the limit again.
            FileSizeLimit fullDisk(1024);
            QVERIFY(!Save(Section, "Dir", QString(8192, u'x')));
        }
        QCOMPARE(ReadAll(path), before);
        // The half-written new file has to be gone already, removed by the failed save and not by
        // the start of a later store.
        QCOMPARE(FolderEntries(path), QStringList{"VantrelAudio.ini"});
        QCOMPARE(Get(Section, "top", "none"), "3000");
    }
};

int main(int argc, char **argv)
{
    // Checked before Qt Test sees the arguments, which would take the word for the name of a test
    // function.
    if (argc == 2 && qstrcmp(argv[1], "save-forever") == 0)
        return SaveForever();
    // Needed for applicationFilePath(), which killedWhileSaving() uses to start this program
    // again.
    QCoreApplication app(argc, argv);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
