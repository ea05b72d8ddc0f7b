// What "open with" makes of a file by its content, named by path and by URI.
#include "FuzzFolder.h"
#include "platform/desktop/MediaArgument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzFolder::Write(QStringLiteral("media"), data, size);
    QString why;
    const auto byPath = MediaArgument::Read(path, why);
    const auto byUri = MediaArgument::Read(QStringLiteral("file://") + path, why);
    // The same file, however it is named.
    if (byPath.has_value() != byUri.has_value() || (byPath && byPath->kind != byUri->kind))
        std::abort();
    if (byPath && !MediaArgument::Read(byPath->Uri(), why))
        std::abort();
    return 0;
}
