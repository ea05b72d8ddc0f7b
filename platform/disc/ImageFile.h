#pragma once

#include <QString>

// One regular file of a disc image, opened for reading so that a FIFO or a
// device in its place never blocks.
// Thread rule: any thread; reads share no file position.
class ImageFile
{
public:
    // Not open() when the path is no regular file that can be read; says why in one log line unless `quiet`.
    explicit ImageFile(const QString &path, bool quiet = false);
    ~ImageFile();
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;

    bool isOpen() const { return fd >= 0; }
    qint64 size() const { return bytes; }
    // Exactly `count` bytes from `offset`; false on an error or short of them.
    bool readAt(char *data, qint64 count, qint64 offset) const;
    // Up to `limit` bytes from the start; empty when the file is larger.
    static QByteArray readSmall(const QString &path, qint64 limit);

private:
    int fd = -1;
    qint64 bytes = 0;
};
