#pragma once

// The windows name Windows' Japanese fonts; this maps those names onto the
// metric-compatible fonts a Linux desktop has. Call before building windows.
namespace JapaneseFonts {
void InstallSubstitutes();
}
