#pragma once

#include <QFont>

// The windows name Windows' Japanese fonts; this maps those names onto the
// metric-compatible fonts a Linux desktop has. Call before building windows.
namespace JapaneseFonts {
void InstallSubstitutes();

// The window system's default font, with the panel's Japanese gothic for the
// characters it lacks, such as the full-width colon of "File ： No Name".
QFont DefaultWithGothic();
} // namespace JapaneseFonts
