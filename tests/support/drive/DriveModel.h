#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// The emulated drive behind the interposed system calls: its disc, its tray,
// its one-command-at-a-time, and what it was asked. Configured by the state
// file VANTREL_EMULATED_DRIVE names, reread whenever that file changes; what
// the drive saw goes to the same name with ".seen" appended.
// Thread rule: any thread; every call takes the drive's one lock, and waits there as long as the drive is busy
// (a slow or bad sector's read holds it).
namespace DriveModel {

// Whether `path` is the emulated drive's node.
bool isDrive(const char *path);
// Whether `path` is another place a drive may be looked for (/dev/sr1, /dev/dvd...), hidden while the drive is
// emulated so that a real one never counts.
bool isHiddenDrive(const char *path);

// The system calls, answered as the kernel's CD driver would. Each returns what the call returns, errno set on a
// failure. `fd` is a descriptor open() handed out for the drive.
int open(int flags);
bool isOpenDescriptor(int fd);
int close(int fd);
int ioctl(int fd, unsigned long request, void *arg);
ssize_t read(int fd, void *buffer, size_t size);
off_t lseek(int fd, off_t offset, int whence);
// The drive node's status (`out` null: only whether it is there); false with errno set when it is gone.
bool status(struct stat *out);
bool statusX(struct statx *out);
// status() for an open descriptor.
bool descriptorStatus(int fd, struct stat *out);

} // namespace DriveModel
