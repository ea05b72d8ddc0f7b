// The system calls a program makes on a CD drive, answered for the emulated
// drive's node and passed on to the C library for everything else. Loaded with
// LD_PRELOAD, so that libcdio's own drive driver runs unchanged.
#include "DriveModel.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// RTLD_NEXT starts the search after this library, so it finds the C library's function; a plain
// lookup could return the interposed one and recurse.
template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Looks the function up on the first call and keeps it. The pointer type comes from the header's
// own declaration, so it cannot drift from the wrapper's signature.
#define REAL(name) static const auto real = next<decltype(&::name)>(#name)

// Drive is answered by DriveModel, Hidden fails as a missing file, and Elsewhere goes to the C
// library.
enum class Place { Drive, Hidden, Elsewhere };

// Only absolute paths are matched. That is why the *at wrappers can leave their directory
// descriptor out of the decision: the kernel ignores it for an absolute path too.
Place placeOf(const char *path)
{
    // Null and relative paths are settled here, before the model and its lock are involved; the
    // real call then reports a null path in its own way.
    if (!path || path[0] != '/')
        return Place::Elsewhere;
    if (DriveModel::isDrive(path))
        return Place::Drive;
    return DriveModel::isHiddenDrive(path) ? Place::Hidden : Place::Elsewhere;
}

// Tells whether the caller passed a mode after the flags.
bool creates(int flags)
{
    // O_TMPFILE contains the bits of O_DIRECTORY, so the whole mask is compared. A plain bit test
    // would take an O_DIRECTORY open for one that carries a mode.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

// Shared by the open family. `real` wraps the C library call with its arguments bound and runs
// only for paths elsewhere; the drive gets the flags but no mode.
template <typename Real> int openPath(const char *path, int flags, Real real)
{
    switch (placeOf(path)) {
    case Place::Drive:
        return DriveModel::open(flags);
    case Place::Hidden:
        // The errno the kernel gives for a node that does not exist.
        errno = ENOENT;
        return -1;
    default:
        return real();
    }
}

// Shared by the stat family and by the access calls, which pass a null `out` to ask only whether
// the node is there. On a failure the errno is the one DriveModel::status() set.
template <typename Status, typename Real> int statPath(const char *path, Status *out, Real real)
{
    switch (placeOf(path)) {
    case Place::Drive:
        return DriveModel::status(out) ? 0 : -1;
    case Place::Hidden:
        errno = ENOENT;
        return -1;
    default:
        return real();
    }
}

} // namespace

// A macro because va_start must stand in the variadic function itself. It declares `mode` in the
// caller's scope and reads the argument only when the flags promise one, as fetching a missing one
// is undefined; otherwise mode stays 0.
#define MODE_ARGUMENT(flags)                                                                                           \
    mode_t mode = 0;                                                                                                   \
    if (creates(flags)) {                                                                                              \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = mode_t(va_arg(arguments, int));                                                                         \
        va_end(arguments);                                                                                             \
    }

extern "C" {

int open(const char *path, int flags, ...)
{
    REAL(open);
    MODE_ARGUMENT(flags)
    return openPath(path, flags, [&] { return real(path, flags, mode); });
}

int open64(const char *path, int flags, ...)
{
    REAL(open64);
    MODE_ARGUMENT(flags)
    return openPath(path, flags, [&] { return real(path, flags, mode); });
}

int openat(int dir, const char *path, int flags, ...)
{
    REAL(openat);
    MODE_ARGUMENT(flags)
    return openPath(path, flags, [&] { return real(dir, path, flags, mode); });
}

int openat64(int dir, const char *path, int flags, ...)
{
    REAL(openat64);
    MODE_ARGUMENT(flags)
    return openPath(path, flags, [&] { return real(dir, path, flags, mode); });
}

// glibc's fortified headers turn a two-argument open() into this call. It takes no mode, and its
// type is spelled out here instead of taken through REAL.
int __open_2(const char *path, int flags)
{
    static const auto real = next<int (*)(const char *, int)>("__open_2");
    return openPath(path, flags, [&] { return real(path, flags); });
}

int __open64_2(const char *path, int flags)
{
    static const auto real = next<int (*)(const char *, int)>("__open64_2");
    return openPath(path, flags, [&] { return real(path, flags); });
}

// Descriptors carry no path, so from here on the model is asked whether it handed the number out.
int close(int fd)
{
    REAL(close);
    return DriveModel::isOpenDescriptor(fd) ? DriveModel::close(fd) : real(fd);
}

int ioctl(int fd, unsigned long request, ...)
{
    // Typed with three fixed arguments, since the variadic declaration would not say how the last
    // one is passed on.
    static const auto real = next<int (*)(int, unsigned long, void *)>("ioctl");
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    return DriveModel::isOpenDescriptor(fd) ? DriveModel::ioctl(fd, request, argument) : real(fd, request, argument);
}

ssize_t read(int fd, void *buffer, size_t size)
{
    REAL(read);
    return DriveModel::isOpenDescriptor(fd) ? DriveModel::read(fd, buffer, size) : real(fd, buffer, size);
}

off_t lseek(int fd, off_t offset, int whence)
{
    REAL(lseek);
    return DriveModel::isOpenDescriptor(fd) ? DriveModel::lseek(fd, offset, whence) : real(fd, offset, whence);
}

// Shares the model's lseek(), whose off_t has the width of off64_t on 64-bit Linux.
off64_t lseek64(int fd, off64_t offset, int whence)
{
    REAL(lseek64);
    return DriveModel::isOpenDescriptor(fd) ? DriveModel::lseek(fd, offset, whence) : real(fd, offset, whence);
}

int stat(const char *path, struct stat *out)
{
    REAL(stat);
    return statPath(path, out, [&] { return real(path, out); });
}

// The cast relies on stat64 and stat having one layout, as they do in 64-bit glibc. The same holds
// for the other *64 wrappers.
int stat64(const char *path, struct stat64 *out)
{
    REAL(stat64);
    return statPath(path, reinterpret_cast<struct stat *>(out), [&] { return real(path, out); });
}

// Same answer as stat(), since the emulated node is not a symbolic link.
int lstat(const char *path, struct stat *out)
{
    REAL(lstat);
    return statPath(path, out, [&] { return real(path, out); });
}

int lstat64(const char *path, struct stat64 *out)
{
    REAL(lstat64);
    return statPath(path, reinterpret_cast<struct stat *>(out), [&] { return real(path, out); });
}

int fstat(int fd, struct stat *out)
{
    REAL(fstat);
    if (DriveModel::isOpenDescriptor(fd))
        return DriveModel::descriptorStatus(fd, out) ? 0 : -1;
    return real(fd, out);
}

int fstat64(int fd, struct stat64 *out)
{
    REAL(fstat64);
    if (DriveModel::isOpenDescriptor(fd))
        return DriveModel::descriptorStatus(fd, reinterpret_cast<struct stat *>(out)) ? 0 : -1;
    return real(fd, out);
}

int fstatat(int dir, const char *path, struct stat *out, int flags)
{
    REAL(fstatat);
    // An empty path with AT_EMPTY_PATH means the descriptor itself. This has to come before
    // statPath(), which would count the empty path as elsewhere and hand the C library a
    // descriptor the model gave out.
    if ((flags & AT_EMPTY_PATH) && path && !*path && DriveModel::isOpenDescriptor(dir))
        return DriveModel::descriptorStatus(dir, out) ? 0 : -1;
    return statPath(path, out, [&] { return real(dir, path, out, flags); });
}

int fstatat64(int dir, const char *path, struct stat64 *out, int flags)
{
    REAL(fstatat64);
    auto *plain = reinterpret_cast<struct stat *>(out);
    if ((flags & AT_EMPTY_PATH) && path && !*path && DriveModel::isOpenDescriptor(dir))
        return DriveModel::descriptorStatus(dir, plain) ? 0 : -1;
    return statPath(path, plain, [&] { return real(dir, path, out, flags); });
}

// Has its own switch because it fills a struct statx, which the model does in statusX(). For the
// drive, flags and mask are not consulted.
int statx(int dir, const char *path, int flags, unsigned int mask, struct statx *out)
{
    REAL(statx);
    switch (placeOf(path)) {
    case Place::Drive:
        return DriveModel::statusX(out) ? 0 : -1;
    case Place::Hidden:
        errno = ENOENT;
        return -1;
    default:
        return real(dir, path, flags, mask, out);
    }
}

// Qt asks whether a file exists with access().
int access(const char *path, int mode)
{
    REAL(access);
    // For the drive the answer is existence alone; the access mode goes only to the real call.
    return statPath(path, static_cast<struct stat *>(nullptr), [&] { return real(path, mode); });
}

int faccessat(int dir, const char *path, int mode, int flags)
{
    REAL(faccessat);
    return statPath(path, static_cast<struct stat *>(nullptr), [&] { return real(dir, path, mode, flags); });
}

// libcdio resolves a drive's node before it ejects; the emulated node is no link.
char *realpath(const char *path, char *resolved)
{
    REAL(realpath);
    if (placeOf(path) != Place::Drive)
        return real(path, resolved);
    // Without a buffer the caller must free the result, so the copy comes from malloc through
    // strdup(), as realpath() promises.
    return resolved ? strcpy(resolved, path) : strdup(path);
}

// The older entry points, still called by programs built against a glibc before 2.33.
int __xstat(int version, const char *path, struct stat *out)
{
    // The version selects a structure layout inside glibc. It is passed on to the real call, and
    // the drive's answer does without it.
    static const auto real = next<int (*)(int, const char *, struct stat *)>("__xstat");
    return statPath(path, out, [&] { return real(version, path, out); });
}

int __lxstat(int version, const char *path, struct stat *out)
{
    static const auto real = next<int (*)(int, const char *, struct stat *)>("__lxstat");
    return statPath(path, out, [&] { return real(version, path, out); });
}

int __fxstat(int version, int fd, struct stat *out)
{
    static const auto real = next<int (*)(int, int, struct stat *)>("__fxstat");
    if (DriveModel::isOpenDescriptor(fd))
        return DriveModel::descriptorStatus(fd, out) ? 0 : -1;
    return real(version, fd, out);
}

} // extern "C"
