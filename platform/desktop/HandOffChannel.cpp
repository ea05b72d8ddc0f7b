#include "HandOffChannel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr qsizetype LongestLine = 8192;
constexpr int WaitMilliseconds = 1000;

// Empty when there is no runtime folder: Qt gives one only when it is the user's own and private.
QByteArray SocketPath(const QString &application)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QByteArray() : QFile::encodeName(folder + u'/' + application + QLatin1String(".open"));
}

// False when there is no path or it does not fit a socket address.
bool AddressOf(const QByteArray &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), path.size());
    return true;
}

// Connects the non-blocking `fd` and writes all of `line` before the deadline.
bool Deliver(int fd, const sockaddr_un &address, const QByteArray &line, const QDeadlineTimer &deadline)
{
    // A full backlog refuses for now rather than making the caller wait.
    while (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || deadline.hasExpired())
            return false;
        poll(nullptr, 0, 10);
    }
    for (qsizetype sent = 0; sent < line.size();) {
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, int(deadline.remainingTime())) == 0)
            return false;
        const ssize_t wrote = send(fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        sent += std::max<ssize_t>(wrote, 0);
    }
    return true;
}

} // namespace

HandOffChannel::~HandOffChannel()
{
    Close();
}

void HandOffChannel::Close()
{
    // Any caller still being heard: its notifier is enabled exactly while its socket is open.
    for (QSocketNotifier *open : findChildren<QSocketNotifier *>())
        if (open != listening && open->isEnabled()) {
            open->setEnabled(false);
            ::close(int(open->socket()));
        }
    if (listener < 0)
        return;
    delete std::exchange(listening, nullptr);
    ::close(std::exchange(listener, -1));
    unlink(socketFile.constData());
}

bool HandOffChannel::Listen(const QString &application)
{
    const QByteArray path = SocketPath(application);
    sockaddr_un address;
    if (listener >= 0 || !AddressOf(path, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    unlink(path.constData());
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    listener = fd;
    socketFile = path;
    listening = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listening, &QSocketNotifier::activated, this, &HandOffChannel::Accept);
    return true;
}

void HandOffChannel::Accept()
{
    int caller;
    while ((caller = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0)
        Hear(caller);
    if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED)
        return;
    // Out of descriptors the caller stays queued and the socket stays readable:
    // listen again in a moment rather than spin.
    listening->setEnabled(false);
    QTimer::singleShot(200, listening, [notifier = listening] { notifier->setEnabled(true); });
}

// Reads one caller's line. A caller that does not finish its line within a
// second, or whose line is too long, is dropped.
void HandOffChannel::Hear(int caller)
{
    auto *notifier = new QSocketNotifier(caller, QSocketNotifier::Read, this);
    auto line = std::make_shared<QByteArray>();
    auto hangUp = [notifier, caller] {
        if (!notifier->isEnabled())
            return;
        notifier->setEnabled(false);
        ::close(caller);
        notifier->deleteLater();
    };
    QTimer::singleShot(WaitMilliseconds, notifier, hangUp);
    connect(notifier, &QSocketNotifier::activated, this, [this, caller, line, hangUp] {
        char chunk[4096];
        ssize_t got;
        while ((got = read(caller, chunk, sizeof chunk)) > 0) {
            line->append(chunk, got);
            const qsizetype end = line->indexOf('\n');
            if (end >= 0 && end < LongestLine) {
                hangUp();
                emit Received(QString::fromUtf8(line->left(end).trimmed()));
                return;
            }
            if (line->size() >= LongestLine)
                return hangUp();
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            hangUp();
    });
}

bool HandOffChannel::Send(const QString &application, const QString &uri)
{
    sockaddr_un address;
    if (!AddressOf(SocketPath(application), address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool sent = Deliver(fd, address, uri.toUtf8() + '\n', QDeadlineTimer(WaitMilliseconds));
    ::close(fd);
    return sent;
}
