/*
 * Starts a helper program on a disc image, collects what it prints through a pipe and hands the
 * text to TocText. One clock covers the whole collection, after which the child is reaped and the
 * way it ended decides whether its text is used.
 */
#include "ImageProbe.h"

#include "platform/ProgramFolder.h"

#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Far more than any table of contents takes.
constexpr qsizetype MaxReportBytes = 64 * 1024;

} // namespace

std::optional<TocText::Probed> ImageProbe::run(const QByteArray &imagePath)
{
    const QByteArray helper = QFile::encodeName(ProgramFolder::Path() + QStringLiteral("/vantrel-disc-probe"));
    int report[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile; the child's copy
    // on standard output, made by dup2, stays open.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    // The path goes as one argument with no shell between, so spaces and quotes in it need no
    // escaping.
    char *const arguments[] = {const_cast<char *>(helper.constData()), const_cast<char *>(imagePath.constData()),
                               nullptr};
    pid_t child = 0;
    // posix_spawn returns its error number instead of setting errno.
    const int spawned = posix_spawn(&child, helper.constData(), &actions, nullptr, arguments, environ);
    // Our write end is closed next, or read() would never see the report's end after the child
    // exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    if (spawned != 0) {
        ::close(report[0]);
        qWarning("CD: cannot start %s to read %s: %s", helper.constData(), imagePath.constData(), strerror(spawned));
        return std::nullopt;
    }

    QByteArray text;
    QElapsedTimer clock;
    clock.start();
    bool overran = false;
    for (;;) {
        // What is left of one deadline, so output that trickles in cannot extend it: after 3000
        // ms, poll waits 2000 at most.
        const qint64 left = DeadlineMs - clock.elapsed();
        pollfd ready{report[0], POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, int(left)) == 0) {
            overran = true;
            break;
        }
        char chunk[4096];
        const ssize_t got = ::read(report[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || text.size() + got > MaxReportBytes)
            break;
        text.append(chunk, got);
    }
    ::close(report[0]);
    if (overran)
        ::kill(child, SIGKILL);
    int status = 0;
    // Reaps the child, so that no zombie stays behind; a signal to us only repeats the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (overran || !WIFEXITED(status)) {
        qWarning("CD: reading %s's table of contents %s", imagePath.constData(),
                 overran ? "took too long" : "crashed its reader");
        return std::nullopt;
    }
    // The exit code is not asked: a sanitizer's leak check may set it after a complete report.
    return TocText::read(text);
}
