#pragma once

// The codes the device control and its devices share: no widgets, so the
// devices need not know the control.
struct MediaCodes {
    enum ModeCode {
        ModeNotOpen = 524,
        ModeStopped = 525,
        ModePlaying = 526,
        ModeSeeking = 528,
        ModePaused = 529,
        ModeOpen = 530,
    };
    enum TimeFormatCode {
        FormatMilliseconds = 0,
        FormatTmsf = 10,
    };
    // The transport buttons, in the order they show.
    enum class Button { Prev, Next, Play, Pause, Back, Step, Stop, Record, Eject };
};
