#include "ProcessSetup.h"

#include "panel/PanelAccessibility.h"
#include "platform/JapaneseFonts.h"

#include <malloc.h>

void ProcessSetup::Apply()
{
    // Each new pipeline's streaming threads would otherwise spread what they allocate
    // (a soundfont's tens of megabytes) over ever more malloc arenas, each keeping its
    // fragments: the process grew by 40 MB over a hundred source switches.
    mallopt(M_ARENA_MAX, 2);
    JapaneseFonts::InstallSubstitutes();
    PanelAccessibility::InstallFactory();
}
