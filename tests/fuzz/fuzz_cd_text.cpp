// A drive's CD-Text as the kernel hands over its answer to READ TOC format 5:
// the length of what follows the length, two reserved bytes, then 18-byte
// packs. libcdio parses the packs in the player's own process, so whatever a
// crafted disc holds meets its parser; every text of every track is then read
// as the drive's table is.
#include <QString>

#include <cdio/cdio.h>
#include <cdio/cdtext.h>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t length = size_t(data[0]) << 8 | data[1];
    if (length <= 2)
        return 0;
    // A buffer of exactly the packs' size, so that a read past them is seen.
    std::vector<uint8_t> packs(data + 4, data + 4 + std::min(length - 2, size - 4));
    if (packs.empty())
        return 0;
    cdtext_t *text = cdtext_init();
    QString read;
    if (cdtext_data_init(text, packs.data(), packs.size()) == 0)
        for (int field = MIN_CDTEXT_FIELD; field < MAX_CDTEXT_FIELDS; ++field)
            for (int track = 0; track <= CDIO_CD_MAX_TRACKS; ++track)
                read += QString::fromUtf8(cdtext_get_const(text, cdtext_field_t(field), track_t(track)));
    cdtext_destroy(text);
    return 0;
}
