#pragma once

// libcdio's own log handler ends the process on an error and aborts on a
// failed assertion; ours only logs.
// Thread rule: any thread; the first install() is the one that installs, the others wait for it.
class CdioLog
{
public:
    // Installs our handler once; call before any other libcdio call.
    static void install();
};
