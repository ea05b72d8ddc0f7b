// The line a second start hands over by the local socket, heard by a real
// channel and read as the player reads it. Each input is sent whole, then the
// sender closes its side: the channel answers by hanging up, with or without a line.
#include "FuzzFolder.h"
#include "platform/desktop/HandOffChannel.h"
#include "platform/desktop/MediaArgument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HandOffChannel *channel;
sockaddr_un address;

[[noreturn]] void Fail(const char *why)
{
    std::fprintf(stderr, "fuzz_hand_off: %s\n", why);
    std::abort();
}

// Sends `line`, letting the channel read as it goes, then waits for it to hang up.
void Exchange(const char *line, size_t size)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        Fail("cannot connect to the channel");
    const QDeadlineTimer deadline(5000);
    bool closed = false;
    for (size_t sent = 0; sent < size && !closed;) {
        const ssize_t wrote = send(fd, line + sent, size - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno != EAGAIN)
            closed = true;
        sent += size_t(std::max<ssize_t>(wrote, 0));
        QCoreApplication::processEvents();
        if (deadline.hasExpired())
            Fail("the channel stopped reading for five seconds");
    }
    shutdown(fd, SHUT_WR);
    char rest;
    while (!closed) {
        QCoreApplication::processEvents();
        pollfd hungUp{fd, POLLIN, 0};
        closed = poll(&hungUp, 1, 1) > 0 && recv(fd, &rest, 1, 0) <= 0;
        if (!closed && deadline.hasExpired())
            Fail("the channel kept a closed caller for five seconds");
    }
    ::close(fd);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FuzzFolder::Path()));
    new QCoreApplication(*argc, *argv);
    channel = new HandOffChannel;
    if (!channel->Listen(QStringLiteral("fuzz")))
        Fail("cannot listen");
    const QByteArray path = QFile::encodeName(FuzzFolder::Path() + QLatin1String("/fuzz.open"));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QObject::connect(channel, &HandOffChannel::Received, [](const QString &uri) {
        QString why;
        MediaArgument::Read(uri, why);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Exchange(reinterpret_cast<const char *>(data), size);
    return 0;
}
