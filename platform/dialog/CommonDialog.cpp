#include "CommonDialog.h"

#include "HelpWindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPixmapCache>

#include <malloc.h>

namespace {

constexpr int HelpContents = 3;

} // namespace

CommonDialog::~CommonDialog()
{
    delete helpWindow;
}

bool CommonDialog::ShowOpen()
{
    const qsizetype bar = Filter.indexOf(u'|');
    const QString pattern = bar < 0 ? QString() : Filter.mid(bar + 1);
    const QString chosen = AskForFile(Filter.left(bar), pattern, InitDir);
    // The dialog's file icons would stay in the pixmap cache, and what it freed in
    // the heap, for as long as the program runs: a megabyte or more nothing else uses.
    QPixmapCache::clear();
    malloc_trim(0);
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    FileTitle = QFileInfo(chosen).fileName();
    return true;
}

void CommonDialog::ShowHelp()
{
    if (!helpWindow)
        helpWindow = new HelpWindow(qobject_cast<QWidget *>(parent()));
    helpWindow->Open(HelpFile, HelpCommand == HelpContents);
}

QString CommonDialog::AskForFile(const QString &description, const QString &pattern, const QString &initialFolder)
{
    QFileDialog dialog(qobject_cast<QWidget *>(parent()));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!pattern.isEmpty())
        dialog.setNameFilter(description + QLatin1String(" (") + pattern + u')');
    if (!initialFolder.isEmpty())
        dialog.setDirectory(initialFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
