/*
 * Emulates a CD drive for tests, with its settings in a state file named by an environment
 * variable and its disc in a CUE sheet over raw sector files. The DriveModel functions answer
 * open, ioctl, read, lseek and stat calls as a block device would. Calls on the drive pass through
 * onDrive, which takes the lock, rereads the state, runs the matching Drive method and rewrites a
 * report of what was asked. SCSI packets go from ioctl through packet to readToc or readCd. The
 * shared Drive object outlives single calls, so ejects, chosen speeds and media-change flags carry
 * over until the state file changes them.
 */
#include "DriveModel.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <scsi/scsi.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// File sizes and positions are counted in this unit, so the BIN files must hold raw sectors for
// data tracks as well as audio.
constexpr int SectorBytes = 2352;
constexpr int DataBytes = 2048;
// Two seconds at 75 frames a second: sector 0 has the address 00:02:00.
constexpr int MsfOffset = 150;
// Lead-out, lead-in and pregap between a session's end and the next session's first track.
constexpr int SessionGap = 11400;
// Size of the table of our descriptors. Drive::open refuses a number at or above it, and
// isOpenDescriptor checks the bound before indexing.
constexpr int MaxDescriptors = 1 << 16;

// Our own file access goes straight to the kernel, past the interposed calls.
int rawOpen(const std::string &path, int flags, mode_t mode = 0)
{
    return int(::syscall(SYS_openat, AT_FDCWD, path.c_str(), flags | O_CLOEXEC, mode));
}

int rawClose(int fd)
{
    return int(::syscall(SYS_close, fd));
}

bool rawStat(const std::string &path, struct stat *out)
{
    return ::syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), out, 0) == 0;
}

// Gives an empty string both for an empty file and for one that can't be opened. loadDisc takes
// that as failure, parseSettings as plain defaults.
std::string readWhole(const std::string &path)
{
    const int fd = rawOpen(path, O_RDONLY);
    if (fd < 0)
        return {};
    std::string text;
    char chunk[4096];
    ssize_t got;
    // The text gathered so far is also the next offset, so short reads are harmless. A read error
    // ends the loop as end of file does and keeps what came before it.
    while ((got = ::pread(fd, chunk, sizeof chunk, off_t(text.size()))) > 0)
        text.append(chunk, size_t(got));
    rawClose(fd);
    return text;
}

// Two clocks are in use: CLOCK_REALTIME for readiness, which is compared with a file's
// modification time, and CLOCK_MONOTONIC for the time since unplugging. Values of one must not be
// mixed with the other.
int64_t nowMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sleepMs(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// CD-Text is sent in ISO 8859-1; sheets are written in UTF-8.
std::string latin1(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = uint8_t(utf8[i]);
        // Lead bytes C0 to C3 cover the code points up to U+00FF: two bits come from the lead byte
        // and six from the next. C3 A9 gives 3 << 6 | 0x29 = 0xE9, an e with acute accent.
        if (c >= 0xC0 && c < 0xC4 && i + 1 < utf8.size()) {
            out += char(((c & 0x03) << 6) | (uint8_t(utf8[++i]) & 0x3F));
        } else {
            // Other bytes above 0x7F become one question mark apiece, so a three-byte character
            // turns into three.
            out += char(c < 0x80 ? c : '?');
        }
    }
    return out;
}

// The checksum of a CD-Text pack: polynomial 0x1021, high bit first, starting from zero, with the
// result inverted.
uint16_t crc16(const uint8_t *data, int size)
{
    uint16_t crc = 0;
    for (int i = 0; i < size; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return uint16_t(~crc);
}

// The sheet gives number, session, file and position. The fields lba and end are filled by
// loadDisc once the whole sheet is read, since they depend on the sizes of earlier files and on
// session gaps.
struct Track {
    int number;
    int session;
    bool audio;
    // Index into Disc::files, and so into Drive::binFds as well.
    int file;
    int filePosition; // sector of INDEX 01 in its file
    int lba = 0;
    int end = 0; // one past its last sector
    std::string title;
    std::string performer;
};

// A run of sectors that lie one after the other in one file.
struct Extent {
    int lba;
    int count;
    int file;
    int filePosition;
};

// A disc made from a CUE sheet over BIN files, "REM SESSION 02" before the
// first track of a second session.
struct Disc {
    std::vector<std::string> files;
    std::vector<Track> tracks;
    std::vector<Extent> extents;
    // Session s has its entry at s - 1; the last entry is the end of the disc.
    std::vector<int> leadOuts; // per session
    std::string title;
    std::string performer;

    int sessions() const { return int(leadOuts.size()); }
    const Track *track(int number) const
    {
        for (const Track &t : tracks) {
            if (t.number == number)
                return &t;
        }
        return nullptr;
    }
    const Track *firstOfSession(int session) const
    {
        for (const Track &t : tracks) {
            if (t.session == session)
                return &t;
        }
        return nullptr;
    }
    // Null for an address between sessions or past the end. A file that holds two sessions has two
    // extents, because the gap moves disc addresses but not file positions.
    const Extent *extentOf(int lba) const
    {
        for (const Extent &e : extents) {
            if (lba >= e.lba && lba < e.lba + e.count)
                return &e;
        }
        return nullptr;
    }
    // The end is exclusive. Sectors before the first track's INDEX 01 have an extent but no track,
    // so they give null here.
    const Track *trackAt(int lba) const
    {
        for (const Track &t : tracks) {
            if (lba >= t.lba && lba < t.end)
                return &t;
        }
        return nullptr;
    }
};

// Splits a sheet line at white space. A word that starts with a quote runs to the next quote, or
// to the end of the line when there is none; there is no escape for a quote inside. TITLE "A B"
// gives the two words TITLE and A B.
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isspace(uint8_t(line[i])))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            word = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            while (i < line.size() && !isspace(uint8_t(line[i])))
                word += line[i++];
        }
        out.push_back(word);
    }
    return out;
}

// Minutes, seconds and frames at 75 frames a second: 02:10:30 gives (120 + 10) * 75 + 30 = 9780.
// Fields that don't parse stay zero. The 150-sector offset is not involved, since the position
// counts from the start of a file.
int framesOf(const std::string &msf)
{
    int m = 0, s = 0, f = 0;
    sscanf(msf.c_str(), "%d:%d:%d", &m, &s, &f);
    return (m * 60 + s) * 75 + f;
}

// Reads the sheet in one pass, then lays its tracks out on the disc in a second. Fails on an empty
// sheet, a FILE that can't be found or a sheet with no track, and may then leave the disc partly
// filled. Sessions must be numbered 1, 2, 3 in order: leadOuts gains one entry per change of
// session and is indexed by session number.
bool loadDisc(const std::string &cue, Disc &disc)
{
    const std::string text = readWhole(cue);
    if (text.empty())
        return false;
    // With no slash in the path, rfind gives npos, and adding 1 wraps it to 0: the folder is empty
    // and names are taken from the working directory.
    const std::string folder = cue.substr(0, cue.rfind('/') + 1);
    std::vector<int> fileSectors;
    int session = 1;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        if (w[0] == "FILE" && w.size() >= 2) {
            struct stat file {};
            const std::string path = w[1].size() && w[1][0] == '/' ? w[1] : folder + w[1];
            if (!rawStat(path, &file))
                return false;
            disc.files.push_back(path);
            // Counts whole sectors; a partial one at the end of the file is dropped.
            fileSectors.push_back(int(file.st_size / SectorBytes));
        } else if (w[0] == "REM" && w.size() >= 3 && w[1] == "SESSION") {
            // Applies to the TRACK lines that follow.
            session = atoi(w[2].c_str());
        } else if (w[0] == "TRACK" && w.size() >= 3 && !disc.files.empty()) {
            Track track{};
            track.number = atoi(w[1].c_str());
            track.session = session;
            track.audio = w[2] == "AUDIO";
            track.file = int(disc.files.size()) - 1;
            disc.tracks.push_back(track);
        } else if (w[0] == "INDEX" && w.size() >= 3 && atoi(w[1].c_str()) == 1 && !disc.tracks.empty()) {
            // INDEX 00 is passed over, so the pregap before a track counts as the tail of the
            // track before it.
            disc.tracks.back().filePosition = framesOf(w[2]);
        } else if ((w[0] == "TITLE" || w[0] == "PERFORMER") && w.size() >= 2) {
            // Before the first TRACK line these name the disc, afterwards the latest track.
            const bool title = w[0] == "TITLE";
            std::string &field = disc.tracks.empty()
                                     ? (title ? disc.title : disc.performer)
                                     : (title ? disc.tracks.back().title : disc.tracks.back().performer);
            field = w[1];
        }
    }
    if (disc.tracks.empty())
        return false;

    // Sectors are numbered through the files; a new session starts 11,400 sectors on.
    int shift = 0, base = 0;
    session = 1;
    // Here base counts the sectors of earlier files and shift the session gaps so far. Take one
    // file of 30000 sectors with track 2, in session 2, at 20000: the first extent covers 0 to
    // 19999, the first lead-out is 20000, track 2 starts at 31400, the second extent has 10000
    // sectors, and the last lead-out is 41400.
    for (int f = 0; f < int(disc.files.size()); ++f) {
        int from = 0;
        for (Track &t : disc.tracks) {
            if (t.file != f)
                continue;
            // A change of session closes the current extent before the shift grows. When the
            // session starts at the head of a file there is nothing to close, hence the test for
            // an empty run.
            if (t.session != session) {
                if (t.filePosition > from)
                    disc.extents.push_back({base + from + shift, t.filePosition - from, f, from});
                disc.leadOuts.push_back(base + t.filePosition + shift);
                shift += SessionGap;
                session = t.session;
                from = t.filePosition;
            }
            t.lba = base + t.filePosition + shift;
        }
        disc.extents.push_back({base + from + shift, fileSectors[f] - from, f, from});
        base += fileSectors[f];
    }
    disc.leadOuts.push_back(base + shift);
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        Track &t = disc.tracks[i];
        // The last track of a session must end at its lead-out: the next track starts a whole
        // session gap later, and those sectors don't exist.
        const bool lastOfSession = i + 1 == disc.tracks.size() || disc.tracks[i + 1].session != t.session;
        t.end = lastOfSession ? disc.leadOuts[t.session - 1] : disc.tracks[i + 1].lba;
    }
    return true;
}

// The packs of CD-Text the disc's titles and performers make, as READ TOC format 5 gives them.
std::string cdTextPacks(const Disc &disc)
{
    std::string packs;
    int sequence = 0;
    // Packs sent per type, indexed by the low four bits of the type.
    int counts[16] = {};
    // A pack has 18 bytes: four of header, twelve of text padded with zeros, and two of checksum
    // over the first sixteen, high byte first.
    auto addPack = [&](int type, int track, int charPosition, const std::string &text12) {
        // The character position has four bits, so 15 stands for 15 or more.
        uint8_t pack[18] = {uint8_t(type), uint8_t(track), uint8_t(sequence++), uint8_t(std::min(charPosition, 15))};
        memcpy(pack + 4, text12.data(), std::min<size_t>(12, text12.size()));
        const uint16_t crc = crc16(pack, 16);
        pack[16] = uint8_t(crc >> 8);
        pack[17] = uint8_t(crc);
        packs.append(reinterpret_cast<char *>(pack), 18);
        ++counts[type - 0x80];
    };
    // 0x80 carries titles and 0x81 performers. A type whose texts are all empty gets no packs.
    for (const int type : {0x80, 0x81}) {
        auto field = [type](const std::string &title, const std::string &performer) {
            return latin1(type == 0x80 ? title : performer);
        };
        // The texts of one type form a single stream, cut every 12 bytes whatever the track. The
        // two vectors remember, for each byte, its track and its place in that track's text, which
        // a pack's header needs for its first byte. With disc title Album and track title Opening,
        // the first pack ends at the sixth letter of Opening and the second starts in track 1 at
        // position 6.
        std::string stream;
        std::vector<int> trackOfByte, positionOfByte;
        bool any = false;
        auto add = [&](int track, const std::string &text) {
            any = any || !text.empty();
            // Runs one past the text to add the closing zero, so a track without text still takes
            // one byte and later tracks stay in step.
            for (size_t k = 0; k <= text.size(); ++k) {
                stream += k < text.size() ? text[k] : '\0';
                trackOfByte.push_back(track);
                positionOfByte.push_back(int(k));
            }
        };
        add(0, field(disc.title, disc.performer));
        for (const Track &t : disc.tracks)
            add(t.number, field(t.title, t.performer));
        if (!any)
            continue;
        for (size_t at = 0; at < stream.size(); at += 12)
            addPack(type, trackOfByte[at], positionOfByte[at], stream.substr(at, 12));
    }
    if (packs.empty())
        return packs;
    // The size information: character code, tracks, pack counts, last sequence number, language (English).
    std::string size(36, '\0');
    size[1] = char(disc.tracks.front().number);
    size[2] = char(disc.tracks.back().number);
    // Set by hand, because the three size packs must state their own number before addPack has
    // counted them.
    counts[15] = 3;
    for (int i = 0; i < 16; ++i)
        size[4 + i] = char(counts[i]);
    // The sequence number the last size pack will get: after text packs 0 to 4 the size packs are
    // 5, 6 and 7, and 5 + 2 = 7.
    size[20] = char(sequence + 2);
    size[28] = 0x09;
    // In size packs the track byte holds the part number, 0 to 2.
    for (int i = 0; i < 3; ++i)
        addPack(0x8F, i, 0, size.substr(size_t(i) * 12, 12));
    return packs;
}

// Writes plain binary, not BCD. Sector 10000 becomes 10150 frames, which is 2 minutes, 15 seconds
// and 25 frames.
void putMsf(uint8_t *out, int lba)
{
    const int frames = lba + MsfOffset;
    out[0] = uint8_t(frames / 4500);
    out[1] = uint8_t(frames / 75 % 60);
    out[2] = uint8_t(frames % 75);
}

// Fills four bytes either way: a zero and the three MSF bytes, or the sector number with its high
// byte first.
void putAddress(uint8_t *out, int lba, bool msf)
{
    if (msf) {
        out[0] = 0;
        putMsf(out + 1, lba);
    } else {
        for (int i = 0; i < 4; ++i)
            out[i] = uint8_t(uint32_t(lba) >> (24 - 8 * i));
    }
}

// Each read of the state file starts from these defaults, so a line that is taken out of the file
// resets its setting.
struct Settings {
    std::string path = "/dev/cdrom";
    std::string disc;
    bool trayOpen = false;
    int spinUpMs = 0;
    int speed = 0;                        // 1x = 75 sectors a second; 0: as fast as asked
    std::vector<std::pair<int, int>> bad; // first sector, count
    // Wait before a read that touches a bad range fails.
    int badDelayMs = 0;
    bool unplugged = false;
};

// Takes one key with its value per line and passes over unknown keys. The disc path is the rest of
// its line and may hold spaces, while the drive path is a single word. A tray value other than
// open means closed, and unplugged is given as 1 or 0.
Settings parseSettings(const std::string &text)
{
    Settings s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "path")
            in >> s.path;
        else if (key == "disc")
            std::getline(in >> std::ws, s.disc);
        else if (key == "tray")
            s.trayOpen = (in >> key, key == "open");
        else if (key == "spin_up_ms")
            in >> s.spinUpMs;
        else if (key == "speed")
            in >> s.speed;
        else if (key == "bad") {
            int first = 0, count = 0;
            in >> first >> count;
            // Lines add up, so a disc can have several bad ranges.
            s.bad.push_back({first, count});
        } else if (key == "bad_delay_ms")
            in >> s.badDelayMs;
        else if (key == "unplugged")
            in >> s.unplugged;
    }
    return s;
}

// SCSI sense key, additional code and qualifier. Callers test the key alone: zero means success.
struct Sense {
    int key, asc, ascq;
};
constexpr Sense Good{0, 0, 0};
constexpr Sense TrayOpen{2, 0x3A, 0x02};
constexpr Sense NoDisc{2, 0x3A, 0x01};
constexpr Sense BecomingReady{2, 0x04, 0x01};
constexpr Sense BadSector{3, 0x11, 0x05};
constexpr Sense OutOfRange{5, 0x21, 0x00};
constexpr Sense IllegalMode{5, 0x64, 0x00};
constexpr Sense InvalidCommand{5, 0x20, 0x00};
constexpr Sense InvalidField{5, 0x24, 0x00};

// The epoch is the drive's at the time of opening; alive compares the two. The offset belongs to
// the descriptor and counts bytes of user data, 2048 to a sector.
struct Descriptor {
    int epoch;
    off_t offset = 0;
};

// Atomic because isOpenDescriptor reads it without the lock, so that calls on ordinary files
// needn't wait for the drive.
std::atomic<bool> ours[MaxDescriptors];

// The one emulated drive. Its methods don't take the lock themselves: the caller holds it for the
// whole call, and the mutex can't be taken twice by one thread.
class Drive
{
public:
    std::mutex lock;

    // Rereads the state file when it changed.
    void refresh();
    bool configured() const { return !stateFile.empty(); }
    const std::string &path() const { return settings.path; }
    bool unplugged() const { return settings.unplugged; }
    // A call while unplugged is noted with its time.
    void noteUnpluggedCall();
    void count(const std::string &what) { ++asked[what]; }
    void writeSeen();

    int open(int flags);
    int close(int fd);
    int ioctl(int fd, unsigned long request, void *arg);
    ssize_t read(int fd, void *buffer, size_t size);
    off_t lseek(int fd, off_t offset, int whence);
    // False with errno ENODEV for a descriptor of a drive since unplugged.
    bool alive(int fd);

private:
    int driveStatus() const;
    Sense mediumSense() const;
    void loadDisc(const std::string &cue);
    void closeTray(int64_t since);
    Sense packet(const uint8_t *cmd, uint8_t *buffer, unsigned length);
    Sense readToc(const uint8_t *cmd, uint8_t *buffer, unsigned length);
    Sense readCd(const uint8_t *cmd, uint8_t *buffer, unsigned length);
    bool readRaw(int lba, uint8_t *out);
    int effectiveSpeed() const;

    std::string stateFile;
    ino_t stateInode = 0;
    timespec stateTime{};
    off_t stateSize = -1;
    Settings settings;
    bool stateRead = false;

    Disc disc;
    bool hasDisc = false;
    // One for each of disc.files, in the same order.
    std::vector<int> binFds;
    // Where the tray is now. It differs from settings.trayOpen after an eject or close made
    // through the drive.
    bool trayOpen = false;
    int64_t readyAt = 0; // CLOCK_REALTIME ms
    bool mediaChanged = false;
    // Goes up at each unplugging, so descriptors opened before it stay dead after the drive is
    // plugged in again.
    int epoch = 0;
    int64_t unpluggedAt = 0;
    std::map<int, Descriptor> descriptors;

    std::map<std::string, int> asked;
    long sectorsRead = 0;
    // Speeds asked for, as multiples of 1x with 0 for the maximum. The last one is in force.
    std::vector<int> speeds;
    int ejectIoctl = 0;
    int ejectStartStop = 0;
    int mostOpen = 0;
    std::vector<int64_t> unpluggedCalls;
};

Drive &drive()
{
    static Drive *the = new Drive; // never freed: calls may come while the process ends
    return *the;
}

// Runs before each call that needs the drive, and compares the new settings with the previous
// ones. What was done through the drive, such as an eject, survives until the file changes the
// disc or the tray.
void Drive::refresh()
{
    const char *name = getenv("VANTREL_EMULATED_DRIVE");
    if (!name || !*name) {
        stateFile.clear(); // no drive emulated: every call goes to the system
        return;
    }
    if (stateFile != name) {
        // Another test's drive: its counts start afresh.
        stateFile = name;
        // Makes the next read count as the first, which loads the disc and flags no media change.
        stateRead = false;
        asked.clear();
        sectorsRead = 0;
        speeds.clear();
        ejectIoctl = ejectStartStop = 0;
        // Descriptors outlive a change of state file, so those still open count towards the new
        // maximum.
        mostOpen = int(descriptors.size());
        unpluggedCalls.clear();
    }
    struct stat status {};
    // While the file can't be found, the last settings stay in force.
    if (!rawStat(stateFile, &status))
        return;
    // The file is replaced whole each time: a new inode even within one tick of the clock.
    if (stateRead && status.st_ino == stateInode && status.st_mtim.tv_sec == stateTime.tv_sec
        && status.st_mtim.tv_nsec == stateTime.tv_nsec && status.st_size == stateSize)
        return;
    stateInode = status.st_ino;
    stateTime = status.st_mtim;
    stateSize = status.st_size;
    const Settings next = parseSettings(readWhole(stateFile));
    const bool first = !stateRead;
    stateRead = true;
    const bool discChanged = first || next.disc != settings.disc;
    // Compared with the previous setting, not with the tray itself: a new file that alters just
    // the speed leaves an ejected tray open.
    const bool trayChanged = first || next.trayOpen != settings.trayOpen;
    // Acts on the change alone, so rewriting the file while unplugged neither moves the epoch nor
    // restarts the clock.
    if (next.unplugged && !settings.unplugged) {
        ++epoch;
        unpluggedAt = nowMs(CLOCK_MONOTONIC);
    }
    settings = next;
    if (discChanged)
        loadDisc(settings.disc);
    if (discChanged || trayChanged) {
        trayOpen = settings.trayOpen;
        // The disc found at the first read is not a change of medium.
        mediaChanged = !first;
        // Spin-up counts from when the file was written, not from the call that noticed it.
        // Written at 10 s with spin_up_ms 3000, the drive is ready at 13 s, even if the first call
        // comes at 12 s. With the tray open, closeTray sets the time later.
        if (!trayOpen)
            readyAt = int64_t(stateTime.tv_sec) * 1000 + stateTime.tv_nsec / 1000000 + settings.spinUpMs;
    }
}

void Drive::loadDisc(const std::string &cue)
{
    for (int fd : binFds)
        rawClose(fd);
    binFds.clear();
    disc = Disc();
    // The leading colons pick the free function; the plain name would find this method.
    hasDisc = !cue.empty() && ::loadDisc(cue, disc);
    if (hasDisc) {
        // A file that fails to open still adds its -1, which keeps the indexes in step with
        // disc.files; reads from it then fail as bad sectors.
        for (const std::string &file : disc.files)
            binFds.push_back(rawOpen(file, O_RDONLY));
    }
}

// Takes the closing time in CLOCK_REALTIME milliseconds. Spin-up starts again and the medium
// counts as changed even if the tray was closed already.
void Drive::closeTray(int64_t since)
{
    trayOpen = false;
    mediaChanged = true;
    readyAt = since + settings.spinUpMs;
}

void Drive::noteUnpluggedCall()
{
    // The cap keeps the report small when a program goes on polling an unplugged drive.
    if (unpluggedCalls.size() < 5000)
        unpluggedCalls.push_back(nowMs(CLOCK_MONOTONIC) - unpluggedAt);
}

// Rewrites the whole report under a temporary name and renames it, so a test that reads it sees
// the old or the new one, not half of one.
void Drive::writeSeen()
{
    if (stateFile.empty())
        return;
    std::string text;
    for (const auto &[what, times] : asked)
        text += what + ' ' + std::to_string(times) + '\n';
    text += "read_cd_sectors " + std::to_string(sectorsRead) + '\n';
    text += "speeds";
    for (int s : speeds)
        text += ' ' + std::to_string(s);
    text += "\neject_ioctl " + std::to_string(ejectIoctl) + '\n';
    text += "eject_start_stop " + std::to_string(ejectStartStop) + '\n';
    text += "most_open " + std::to_string(mostOpen) + '\n';
    text += "unplugged_calls";
    for (int64_t t : unpluggedCalls)
        text += ' ' + std::to_string(t);
    text += '\n';
    const std::string temporary = stateFile + ".seen.new";
    const int fd = rawOpen(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    // After a short write the rename is skipped and the previous report stays.
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    rawClose(fd);
    if (written)
        ::rename(temporary.c_str(), (stateFile + ".seen").c_str());
}

// The order matters: an open tray hides a loaded disc, and spin-up counts only with a disc in a
// closed tray.
int Drive::driveStatus() const
{
    if (trayOpen)
        return CDS_TRAY_OPEN;
    if (!hasDisc)
        return CDS_NO_DISC;
    if (nowMs(CLOCK_REALTIME) < readyAt)
        return CDS_DRIVE_NOT_READY;
    return CDS_DISC_OK;
}

Sense Drive::mediumSense() const
{
    switch (driveStatus()) {
    case CDS_TRAY_OPEN:
        return TrayOpen;
    case CDS_NO_DISC:
        return NoDisc;
    case CDS_DRIVE_NOT_READY:
        return BecomingReady;
    default:
        return Good;
    }
}

// A descriptor must be known, date from the present epoch and belong to a drive that is plugged in
// now.
bool Drive::alive(int fd)
{
    const auto found = descriptors.find(fd);
    if (found != descriptors.end() && found->second.epoch == epoch && !settings.unplugged)
        return true;
    errno = ENODEV;
    return false;
}

int Drive::open(int flags)
{
    // Without O_NONBLOCK the kernel opens a drive only with a disc it can read.
    if (!(flags & O_NONBLOCK) && driveStatus() != CDS_DISC_OK) {
        errno = ENOMEDIUM;
        return -1;
    }
    // A real descriptor on /dev/null reserves its number in the kernel, so no other file in the
    // process can get the same one while the drive is open.
    const int fd = rawOpen("/dev/null", O_RDONLY);
    if (fd < 0)
        return -1;
    if (fd >= MaxDescriptors) {
        rawClose(fd);
        errno = EMFILE;
        return -1;
    }
    descriptors[fd] = {epoch};
    ours[fd] = true;
    count("open");
    mostOpen = std::max(mostOpen, int(descriptors.size()));
    return fd;
}

// Doesn't ask alive first, so descriptors of an unplugged drive can still be closed.
int Drive::close(int fd)
{
    descriptors.erase(fd);
    // Cleared before the kernel closes it: from then on another thread may get the same number for
    // an ordinary file, which must not be taken for the drive.
    ours[fd] = false;
    count("close");
    return rawClose(fd);
}

// The lower of the drive's limit and the selected speed, with 0 for no limit. Limit 8 and
// selection 4 give 4; limit 8 and selection 0 give 8. Without a drive limit reads aren't slowed,
// whatever was selected.
int Drive::effectiveSpeed() const
{
    const int selected = speeds.empty() ? 0 : speeds.back();
    if (settings.speed > 0 && selected > 0)
        return std::min(settings.speed, selected);
    return settings.speed;
}

// Maps a disc address to its place in a file. With an extent at 31400 that starts at file position
// 20000, sector 31500 is read from position 20100. A gap or a short read gives false.
bool Drive::readRaw(int lba, uint8_t *out)
{
    const Extent *extent = disc.extentOf(lba);
    if (!extent)
        return false;
    const off_t at = off_t(extent->filePosition + lba - extent->lba) * SectorBytes;
    return ::pread(binFds[size_t(extent->file)], out, SectorBytes, at) == SectorBytes;
}

// Checks the length and the bad ranges before it waits or copies. On a failure in the loop,
// sectors before the failing one are already in the buffer, but sectorsRead stays as it was.
Sense Drive::readCd(const uint8_t *cmd, uint8_t *buffer, unsigned length)
{
    const int lba = int(uint32_t(cmd[2]) << 24 | cmd[3] << 16 | cmd[4] << 8 | cmd[5]);
    const int count = cmd[6] << 16 | cmd[7] << 8 | cmd[8];
    // The expected sector type, three bits; 1 asks for audio. Other values accept tracks of both
    // kinds.
    const bool wantsAudio = (cmd[1] >> 2 & 7) == 1;
    if (unsigned(count) * SectorBytes > length)
        return InvalidField;
    for (const auto &[first, many] : settings.bad) {
        // Two half-open ranges overlap. With 5 bad sectors from 100, a read of 6 from 95 touches
        // sector 100 and fails, while a read of 5 ends at 99 and passes. One bad sector fails the
        // whole request.
        if (lba < first + many && first < lba + count) {
            sleepMs(settings.badDelayMs);
            return BadSector;
        }
    }
    // A second holds 75 sectors times the speed: 27 sectors at 4x take 27000 / 300 = 90 ms. The
    // lock is held meanwhile, so other calls on the drive wait as for a busy device.
    if (const int speed = effectiveSpeed())
        sleepMs(int64_t(count) * 1000 / (75 * speed));
    for (int i = 0; i < count; ++i) {
        const Track *track = disc.trackAt(lba + i);
        if (!track)
            return OutOfRange; // past the lead-out, or between sessions
        if (wantsAudio && !track->audio)
            return IllegalMode;
        if (!readRaw(lba + i, buffer + size_t(i) * SectorBytes))
            return BadSector;
    }
    sectorsRead += count;
    return Good;
}

// Builds the whole answer in a vector and copies as much as the caller has room for. The medium
// must have been found ready before, since a disc with tracks is taken for granted.
Sense Drive::readToc(const uint8_t *cmd, uint8_t *buffer, unsigned length)
{
    // Matters for formats 0 and 1; the addresses in format 2 are MSF regardless.
    const bool msf = cmd[1] & 2;
    const int format = cmd[2] & 0x0F;
    std::vector<uint8_t> out(4);
    // The upper four bits of the second byte are the ADR field, the lower ones the control field,
    // where 4 marks a data track.
    auto entry = [&](int control, int number, int lba) {
        uint8_t e[8] = {0, uint8_t(0x10 | control), uint8_t(number), 0};
        putAddress(e + 4, lba, msf);
        out.insert(out.end(), e, e + 8);
    };
    const Track &first = disc.tracks.front();
    const Track &last = disc.tracks.back();
    switch (format) {
    case 0:
        out[2] = uint8_t(first.number);
        out[3] = uint8_t(last.number);
        for (const Track &t : disc.tracks) {
            // Byte 6 is the first track wanted. The lead-out follows regardless, so asking from
            // 0xAA gives it alone.
            if (t.number >= cmd[6])
                entry(t.audio ? 0 : 4, t.number, t.lba);
        }
        entry(0, 0xAA, disc.leadOuts.back());
        break;
    case 1: {
        out[2] = 1;
        out[3] = uint8_t(disc.sessions());
        const Track &opening = *disc.firstOfSession(disc.sessions());
        entry(opening.audio ? 0 : 4, opening.number, opening.lba);
        break;
    }
    case 2:
        out[2] = 1;
        out[3] = uint8_t(disc.sessions());
        for (int s = 1; s <= disc.sessions(); ++s) {
            const Track *from = disc.firstOfSession(s);
            const Track *to = from;
            // Leaves the last track of the session in to.
            for (const Track &t : disc.tracks) {
                if (t.session == s)
                    to = &t;
            }
            // An address of -1 means the entry has none, and its last bytes carry the plain values
            // instead: a track number, and for A0 the disc type too.
            auto descriptor = [&](int control, int point, int lba, int pmin, int psec) {
                uint8_t d[11] = {uint8_t(s), uint8_t(0x10 | control), 0, uint8_t(point)};
                if (lba >= 0)
                    putMsf(d + 8, lba);
                else {
                    d[8] = uint8_t(pmin);
                    d[9] = uint8_t(psec);
                }
                out.insert(out.end(), d, d + 11);
            };
            const int control = from->audio ? 0 : 4;
            // A0 names the session's first track, A1 its last and A2 its lead-out. 0x20 is the
            // disc type for CD-ROM XA.
            descriptor(control, 0xA0, -1, from->number, disc.sessions() > 1 ? 0x20 : 0);
            descriptor(to->audio ? 0 : 4, 0xA1, -1, to->number, 0);
            descriptor(control, 0xA2, disc.leadOuts[size_t(s) - 1], 0, 0);
            for (const Track &t : disc.tracks) {
                if (t.session == s)
                    descriptor(t.audio ? 0 : 4, t.number, t.lba, 0, 0);
            }
            if (s < disc.sessions()) {
                // Where the next session's program area starts.
                uint8_t b0[11] = {uint8_t(s), 0x50, 0, 0xB0};
                putMsf(b0 + 4, disc.firstOfSession(s + 1)->lba);
                // putMsf adds the offset back, so the bytes come out as 99:57:74.
                putMsf(b0 + 8, 449849 - MsfOffset); // the longest disc's lead-out
                out.insert(out.end(), b0, b0 + 11);
            }
        }
        break;
    case 5: {
        // A disc without texts gives no packs, and the answer is the bare four-byte header.
        const std::string packs = cdTextPacks(disc);
        out.insert(out.end(), packs.begin(), packs.end());
        break;
    }
    default:
        return InvalidField;
    }
    // The length leaves out its own two bytes and tells the full size even when the copy is cut
    // short, so a caller can ask for the header first. Twelve tracks in format 0 take 4 + 13 * 8 =
    // 108 bytes and tell 106.
    const size_t told = out.size() - 2;
    out[0] = uint8_t(told >> 8);
    out[1] = uint8_t(told);
    memcpy(buffer, out.data(), std::min<size_t>(length, out.size()));
    return Good;
}

// Counts the command by its opcode, as in packet_BE, and then answers it. Commands that need the
// disc report the state of the medium first.
Sense Drive::packet(const uint8_t *cmd, uint8_t *buffer, unsigned length)
{
    char name[16];
    snprintf(name, sizeof name, "packet_%02X", cmd[0]);
    count(name);
    switch (cmd[0]) {
    case 0x12: { // INQUIRY
        // The fifth byte, 31, counts the bytes after it, 36 in all; the string's closing zero is
        // not sent.
        static const char answer[] = "\x05\x80\x00\x02\x1f\x00\x00\x00VANTREL EMULATED DRIVE  1.0 ";
        memcpy(buffer, answer, std::min<size_t>(length, sizeof answer - 1));
        return Good;
    }
    case 0x1E: // PREVENT ALLOW MEDIUM REMOVAL
        return Good;
    case 0x1B: // START STOP UNIT
        // Bit 1 asks to move the tray and bit 0 to start: 2 ejects, 3 loads, and the rest change
        // nothing. Other openers don't stop this eject, unlike CDROMEJECT.
        if ((cmd[4] & 3) == 2) {
            ++ejectStartStop;
            trayOpen = true;
            mediaChanged = true;
        } else if ((cmd[4] & 3) == 3) {
            closeTray(nowMs(CLOCK_REALTIME));
        }
        return Good;
    case 0xBB: { // SET CD SPEED, in kB/s
        const int kBps = cmd[2] << 8 | cmd[3];
        // 0xFFFF asks for the maximum, kept as 0. Other rates are divided by 176 and rounded up,
        // so 704 gives 4 and a slow rate such as 100 gives 1 rather than 0, which would mean no
        // limit.
        speeds.push_back(kBps == 0xFFFF ? 0 : (kBps + 175) / 176);
        return Good;
    }
    case 0x00: // TEST UNIT READY
        return mediumSense();
    case 0x43: // READ TOC/PMA/ATIP
        if (Sense s = mediumSense(); s.key)
            return s;
        return readToc(cmd, buffer, length);
    case 0xBE: // READ CD
        if (Sense s = mediumSense(); s.key)
            return s;
        return readCd(cmd, buffer, length);
    default:
        return InvalidCommand;
    }
}

// Answers as the kernel would: a value of zero or more, or -1 with errno set. Requests are counted
// under their names, apart from packets, which packet counts by opcode.
int Drive::ioctl(int fd, unsigned long request, void *arg)
{
    if (!alive(fd))
        return -1;
    auto fail = [](int error) {
        errno = error;
        return -1;
    };
    auto named = [this](const char *what) { count(std::string("ioctl_") + what); };
    switch (request) {
    case CDROM_GET_CAPABILITY:
        named("CDROM_GET_CAPABILITY");
        return CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED | CDC_MULTI_SESSION | CDC_MEDIA_CHANGED
               | CDC_PLAY_AUDIO | CDC_DRIVE_STATUS | CDC_GENERIC_PACKET;
    case CDROM_DRIVE_STATUS:
        named("CDROM_DRIVE_STATUS");
        return driveStatus();
    case CDROM_DISC_STATUS: {
        named("CDROM_DISC_STATUS");
        // Without a readable disc the answer is the drive's status code in place of a disc type.
        if (driveStatus() != CDS_DISC_OK)
            return driveStatus();
        bool audio = false, data = false;
        for (const Track &t : disc.tracks)
            (t.audio ? audio : data) = true;
        return audio && data ? CDS_MIXED : audio ? CDS_AUDIO : CDS_DATA_1;
    }
    case CDROM_MEDIA_CHANGED: {
        named("CDROM_MEDIA_CHANGED");
        const bool changed = mediaChanged;
        mediaChanged = false; // one flag for the drive: any opener's question clears it
        return changed;
    }
    case CDROM_SELECT_SPEED:
        named("CDROM_SELECT_SPEED");
        // The argument is the speed itself, not a pointer to it.
        speeds.push_back(int(reinterpret_cast<intptr_t>(arg)));
        return 0;
    case CDROM_LOCKDOOR:
        named("CDROM_LOCKDOOR");
        return 0;
    case CDROMEJECT:
        named("CDROMEJECT");
        // The kernel ejects only for the one opener of the device.
        if (descriptors.size() > 1)
            return fail(EBUSY);
        ++ejectIoctl;
        trayOpen = true;
        mediaChanged = true;
        return 0;
    case CDROMCLOSETRAY:
        named("CDROMCLOSETRAY");
        closeTray(nowMs(CLOCK_REALTIME));
        return 0;
    case CDROMREADTOCHDR: {
        named("CDROMREADTOCHDR");
        // A disc still spinning up gives EIO; an empty drive or an open tray gives ENOMEDIUM.
        if (driveStatus() != CDS_DISC_OK)
            return fail(driveStatus() == CDS_DRIVE_NOT_READY ? EIO : ENOMEDIUM);
        auto *header = static_cast<cdrom_tochdr *>(arg);
        header->cdth_trk0 = uint8_t(disc.tracks.front().number);
        header->cdth_trk1 = uint8_t(disc.tracks.back().number);
        return 0;
    }
    case CDROMREADTOCENTRY: {
        named("CDROMREADTOCENTRY");
        if (driveStatus() != CDS_DISC_OK)
            return fail(driveStatus() == CDS_DRIVE_NOT_READY ? EIO : ENOMEDIUM);
        auto *entry = static_cast<cdrom_tocentry *>(arg);
        // From here on a null track stands for the lead-out, as unknown numbers are refused next.
        const Track *t = entry->cdte_track == CDROM_LEADOUT ? nullptr : disc.track(entry->cdte_track);
        if (!t && entry->cdte_track != CDROM_LEADOUT)
            return fail(EINVAL);
        const int lba = t ? t->lba : disc.leadOuts.back();
        entry->cdte_adr = 1;
        entry->cdte_ctrl = t && !t->audio ? CDROM_DATA_TRACK : 0;
        entry->cdte_datamode = 0;
        if (entry->cdte_format == CDROM_MSF) {
            uint8_t msf[3];
            putMsf(msf, lba);
            entry->cdte_addr.msf = {msf[0], msf[1], msf[2]};
        } else {
            entry->cdte_addr.lba = lba;
        }
        return 0;
    }
    case CDROMMULTISESSION: {
        named("CDROMMULTISESSION");
        if (driveStatus() != CDS_DISC_OK)
            return fail(driveStatus() == CDS_DRIVE_NOT_READY ? EIO : ENOMEDIUM);
        auto *info = static_cast<cdrom_multisession *>(arg);
        const bool multi = disc.sessions() > 1;
        // With a single session the address is 0 and xa_flag is clear, which tells the caller
        // there is no later session.
        const int lba = multi ? disc.firstOfSession(disc.sessions())->lba : 0;
        info->xa_flag = multi;
        if (info->addr_format == CDROM_MSF) {
            uint8_t msf[3];
            putMsf(msf, lba);
            info->addr.msf = {msf[0], msf[1], msf[2]};
        } else {
            info->addr.lba = lba;
        }
        return 0;
    }
    case CDROM_SEND_PACKET: {
        auto *command = static_cast<cdrom_generic_command *>(arg);
        const Sense sense = packet(command->cmd, command->buffer, command->buflen);
        if (!sense.key) {
            command->stat = 0;
            return 0;
        }
        // A failed command reports twice: through errno, and in the sense buffer if the caller
        // gave one. The buffer has the fixed format 0x70, where 10 more bytes follow byte 7,
        // enough to reach the code and qualifier at 12 and 13.
        command->stat = 2; // CHECK CONDITION
        if (command->sense) {
            auto *out = reinterpret_cast<uint8_t *>(command->sense);
            memset(out, 0, sizeof(request_sense));
            out[0] = 0x70;
            out[2] = uint8_t(sense.key);
            out[7] = 10;
            out[12] = uint8_t(sense.asc);
            out[13] = uint8_t(sense.ascq);
        }
        return fail(EIO);
    }
    case BLKRRPART:
        named("BLKRRPART");
        return fail(EINVAL);
    case DVD_READ_STRUCT:
        named("DVD_READ_STRUCT"); // no DVD in a CD drive
        return fail(EIO);
    case CDROM_GET_MCN:
        named("CDROM_GET_MCN");
        return fail(EINVAL);
    case SCSI_IOCTL_GET_IDLUN:
    case SCSI_IOCTL_GET_BUS_NUMBER:
        named("SCSI_IOCTL_GET_ADDRESS"); // no SCSI host behind the drive
        return fail(EINVAL);
    default: {
        char name[32];
        // Unknown requests show in the report by number, such as ioctl_00005331.
        snprintf(name, sizeof name, "%08lX", request);
        named(name);
        return fail(EINVAL);
    }
    }
}

// Reads user data from data tracks as a block device does, sector by sector from the descriptor's
// offset. The end of the disc gives a short count or 0.
ssize_t Drive::read(int fd, void *buffer, size_t size)
{
    if (!alive(fd))
        return -1;
    count("read");
    if (driveStatus() != CDS_DISC_OK) {
        errno = EIO;
        return -1;
    }
    // A reference, so the offset moves on with each piece copied. The entry exists, because alive
    // has just found it.
    off_t &offset = descriptors[fd].offset;
    size_t done = 0;
    uint8_t raw[SectorBytes];
    while (done < size) {
        const int lba = int(offset / DataBytes);
        if (lba >= disc.leadOuts.back())
            break;
        const Track *track = disc.trackAt(lba);
        // An audio sector, a session gap or a failed read is an error only when nothing was copied
        // yet. Otherwise the short count is returned, and the next read starts at that sector and
        // reports it.
        if (!track || track->audio || !readRaw(lba, raw)) {
            if (done)
                break;
            errno = EIO;
            return -1;
        }
        const size_t within = size_t(offset % DataBytes);
        const size_t take = std::min(size - done, size_t(DataBytes) - within);
        // User data starts after 12 bytes of sync and 4 of header. Offset 5000 lies in sector 2 at
        // byte 904, so at most 1144 bytes come from that sector.
        memcpy(static_cast<char *>(buffer) + done, raw + 16 + within, take);
        done += take;
        offset += off_t(take);
    }
    return ssize_t(done);
}

off_t Drive::lseek(int fd, off_t offset, int whence)
{
    if (!alive(fd))
        return -1;
    count("lseek");
    off_t &at = descriptors[fd].offset;
    // The end of the last session; without a disc the size is 0.
    const off_t end = hasDisc ? off_t(disc.leadOuts.back()) * DataBytes : 0;
    // Values other than SEEK_SET and SEEK_CUR count from the end. Positions past the end are
    // accepted, negative ones are not.
    const off_t next = whence == SEEK_SET ? offset : whence == SEEK_CUR ? at + offset : end + offset;
    if (next < 0) {
        errno = EINVAL;
        return -1;
    }
    return at = next;
}

void fillStatus(struct stat *out)
{
    memset(out, 0, sizeof *out);
    out->st_mode = S_IFBLK | 0660;
    // Major number 11 is that of SCSI CD-ROM drives on Linux.
    out->st_rdev = makedev(11, 0);
    out->st_blksize = DataBytes;
}

// Runs one call on the drive: rereads its state, notes a call on an unplugged
// drive, and writes what the drive saw.
template <typename Call> auto onDrive(Call call)
{
    Drive &d = drive();
    std::lock_guard guard(d.lock);
    // Rereading the state may set errno, so the caller's value is put back before the call runs.
    const int before = errno;
    d.refresh();
    if (d.unplugged())
        d.noteUnpluggedCall();
    errno = before;
    auto result = call(d);
    // The report is written before the caller gets its result, and file errors on the way must not
    // replace the errno of the call itself.
    const int after = errno;
    d.writeSeen();
    errno = after;
    return result;
}

// For calls that go by path: an unplugged drive's node has vanished, hence ENOENT. Calls on a
// descriptor get ENODEV from alive instead.
bool gone(Drive &d)
{
    if (!d.unplugged())
        return false;
    errno = ENOENT;
    return true;
}

} // namespace

// The prefix test comes first so that ordinary paths don't take the lock or touch the state file.
// An unplugged drive still counts as the drive here; open and status then fail with ENOENT. Asking
// is not noted as a call on the drive.
bool DriveModel::isDrive(const char *path)
{
    if (strncmp(path, "/dev/", 5) != 0)
        return false;
    Drive &d = drive();
    std::lock_guard guard(d.lock);
    d.refresh();
    return d.configured() && d.path() == path;
}

// True for names of optical drives other than the emulated one, and only while a drive is
// emulated.
bool DriveModel::isHiddenDrive(const char *path)
{
    if (strncmp(path, "/dev/", 5) != 0)
        return false;
    const char *name = path + 5;
    // sr and scd match as prefixes, as in sr0. An hd name must have exactly one more letter: hda
    // matches, the partition hda1 does not.
    const bool driveName = !strcmp(name, "cdrom") || !strcmp(name, "dvd") || !strncmp(name, "sr", 2)
                           || !strncmp(name, "scd", 3) || (!strncmp(name, "hd", 2) && strlen(name) == 3);
    if (!driveName)
        return false;
    Drive &d = drive();
    std::lock_guard guard(d.lock);
    d.refresh();
    return d.configured() && d.path() != path;
}

int DriveModel::open(int flags)
{
    return onDrive([flags](Drive &d) { return gone(d) ? -1 : d.open(flags); });
}

// Reads the atomic table without the lock, so it is cheap enough to ask on each call and doesn't
// wait while a slow read holds the drive.
bool DriveModel::isOpenDescriptor(int fd)
{
    return fd >= 0 && fd < MaxDescriptors && ours[fd];
}

int DriveModel::close(int fd)
{
    return onDrive([fd](Drive &d) { return d.close(fd); });
}

int DriveModel::ioctl(int fd, unsigned long request, void *arg)
{
    return onDrive([=](Drive &d) { return d.ioctl(fd, request, arg); });
}

ssize_t DriveModel::read(int fd, void *buffer, size_t size)
{
    return onDrive([=](Drive &d) { return d.read(fd, buffer, size); });
}

off_t DriveModel::lseek(int fd, off_t offset, int whence)
{
    return onDrive([=](Drive &d) { return d.lseek(fd, offset, whence); });
}

bool DriveModel::status(struct stat *out)
{
    return onDrive([out](Drive &d) {
        if (gone(d))
            return false;
        // Without a buffer the call just tells whether the drive is there.
        if (out)
            fillStatus(out);
        return true;
    });
}

bool DriveModel::statusX(struct statx *out)
{
    return onDrive([out](Drive &d) {
        if (gone(d))
            return false;
        // Clears the minor number too, so the device is 11:0 as in fillStatus.
        memset(out, 0, sizeof *out);
        out->stx_mask = STATX_BASIC_STATS;
        out->stx_mode = S_IFBLK | 0660;
        out->stx_rdev_major = 11;
        out->stx_blksize = DataBytes;
        return true;
    });
}

// Goes by the descriptor, so one opened before an unplugging fails even when the drive is back.
bool DriveModel::descriptorStatus(int fd, struct stat *out)
{
    return onDrive([=](Drive &d) {
        if (!d.alive(fd))
            return false;
        fillStatus(out);
        return true;
    });
}
