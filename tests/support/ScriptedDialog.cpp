/*
 * Records each ask, then runs onAsk before taking an answer, so onAsk can still supply the one
 * returned.
 */
#include "ScriptedDialog.h"

QString ScriptedDialog::AskForFile(const QString &description, const QString &pattern, const QString &initialFolder)
{
    ++asked;
    filtersAsked.append(description + u'|' + pattern);
    foldersAsked.append(initialFolder);
    if (onAsk)
        onAsk();
    return answers.isEmpty() ? QString() : answers.takeFirst();
}
