#pragma once

// What holds for the whole process rather than for one window or device: made
// once at start, after the application object and before any window or device.
class ProcessSetup
{
public:
    static void Apply();
};
