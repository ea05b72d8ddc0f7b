/*
 * Records each verb and moves mode as a simple device would; a "Play" or "Stop" with nothing open
 * is still recorded but changes nothing.
 */
#include "ScriptedControl.h"

void ScriptedControl::setCommand(const QString &verb)
{
    verbs.append(verb);
    if (verb == QLatin1String("Open"))
        Open();
    else if (verb == QLatin1String("Close"))
        mode = ModeNotOpen;
    else if (verb == QLatin1String("Play") && mode != ModeNotOpen)
        mode = ModePlaying;
    else if (verb == QLatin1String("Stop") && mode != ModeNotOpen)
        mode = ModeStopped;
}

void ScriptedControl::Open()
{
    switch (openOutcome) {
    case OpenOutcome::Opens:
        mode = ModeStopped;
        break;
    case OpenOutcome::Fails:
        mode = ModeNotOpen;
        break;
    case OpenOutcome::FailsLater:
        mode = ModeSeeking;
        // Queued, so the caller first sees ModeSeeking and the failure comes from the event loop;
        // with this as context, the call is dropped if the control is gone.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (mode != ModeSeeking) // closed or opened anew meanwhile
                    return;
                mode = ModeNotOpen;
                emit OpenFailed();
            },
            Qt::QueuedConnection);
        break;
    }
}
