/*
 * Passes libcdio's messages of warning level and above to Qt's log and drops the rest, through a
 * handler registered once.
 */
#include "CdioLog.h"

#include <QtGlobal>

#include <cdio/logging.h>

#include <mutex>

namespace {

void logMessage(cdio_log_level_t level, const char message[])
{
    if (level >= CDIO_LOG_WARN)
        qWarning("libcdio: %s", message);
}

} // namespace

void CdioLog::install()
{
    static std::once_flag installed;
    std::call_once(installed, [] { cdio_log_set_handler(logMessage); });
}
