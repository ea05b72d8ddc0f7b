#pragma once

#include "DiscMedium.h"

#include <optional>

typedef struct _CdIo CdIo_t;

// The table of contents libcdio reads from a drive or an image, CD-Text included.
// Thread rule: any thread but the GUI's; read() waits on the medium, on the thread that holds `cdio`.
class CdioToc
{
public:
    // None when the disc has no tracks or its table makes no sense.
    static std::optional<DiscMedium::Toc> read(CdIo_t *cdio);
};
