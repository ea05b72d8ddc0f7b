#include "ScriptedDialog.h"

QString ScriptedDialog::AskForFile(const QString &description, const QString &pattern,
                                   const QString &initialFolder)
{
    ++asked;
    filtersAsked.append(description + u'|' + pattern);
    foldersAsked.append(initialFolder);
    return answers.isEmpty() ? QString() : answers.takeFirst();
}
