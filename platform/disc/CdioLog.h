#pragma once

// libcdio's own log handler ends the process on an error and aborts on a
// failed assertion; ours only logs. Safe to call from any thread.
class CdioLog
{
public:
    // Installs our handler once; call before any other libcdio call.
    static void install();
};
