// A drive's CD-Text as the kernel hands over its answer to READ TOC format 5:
// the length of what follows the length, two reserved bytes, then 18-byte
// packs. libcdio parses the packs in the player's own process, so whatever a
// crafted disc holds meets its parser; every text of every track is then read
// as the drive's table is.
#include "FuzzFolder.h"
#include "platform/disc/CdioLog.h"

#include <QString>

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // As the player does: libcdio's own handler ends the process on an error.
    CdioLog::install();
    // Silences Qt's log, where every rejected input would print a line.
    FuzzFolder::Path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t length = size_t(data[0]) << 8 | data[1];
    if (length <= 2 || size == 4)
        return 0;
    const size_t bytes = std::min(length - 2, size - 4);
    // The packs end where an unreadable page begins: libcdio is built without
    // the sanitizers, so only a fault shows it reading past them.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t span = (bytes + page - 1) / page * page;
    void *mapped = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED || mprotect(static_cast<uint8_t *>(mapped) + span, page, PROT_NONE) != 0)
        std::abort();
    uint8_t *packs = static_cast<uint8_t *>(mapped) + span - bytes;
    std::memcpy(packs, data + 4, bytes);

    cdtext_t *text = cdtext_init();
    QString read;
    if (cdtext_data_init(text, packs, bytes) == 0)
        for (int field = MIN_CDTEXT_FIELD; field < MAX_CDTEXT_FIELDS; ++field)
            for (int track = 0; track <= CDIO_CD_MAX_TRACKS; ++track)
                read += QString::fromUtf8(cdtext_get_const(text, cdtext_field_t(field), track_t(track)));
    cdtext_destroy(text);
    munmap(mapped, span + page);
    return 0;
}
