/*
 * Finds the program's own folder, asking Qt on each call.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>

QString ProgramFolder::Path()
{
    return QCoreApplication::applicationDirPath();
}
