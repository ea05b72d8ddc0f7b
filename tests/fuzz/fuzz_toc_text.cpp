// The disc probe's answer as it comes over the pipe: a table read from it must
// be sane, and written out again must read back the same.
#include "platform/disc/TocRules.h"
#include "platform/disc/TocText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto probed = TocText::read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!probed)
        return 0;
    const auto again = TocText::read(TocText::write(*probed));
    if (!TocRules::sane(probed->toc) || !again || again->toc != probed->toc || again->driver != probed->driver)
        std::abort();
    return 0;
}
