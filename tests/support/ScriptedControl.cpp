#include "ScriptedControl.h"

void ScriptedControl::setCommand(const QString &verb)
{
    verbs.append(verb);
    if (verb == QLatin1String("Open"))
        mode = openFails ? ModeNotOpen : ModeStopped;
    else if (verb == QLatin1String("Close"))
        mode = ModeNotOpen;
    else if (verb == QLatin1String("Play") && mode != ModeNotOpen)
        mode = ModePlaying;
    else if (verb == QLatin1String("Stop") && mode != ModeNotOpen)
        mode = ModeStopped;
}
