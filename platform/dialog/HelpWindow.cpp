/*
 * Shows a help page in a window of its own, loading it only when the file differs or the contents
 * are asked for, so reopening the same page keeps the reader's scroll position.
 */
#include "HelpWindow.h"

#include <QFile>

namespace {

// A help page is small; anything far larger is not one, and would stall the window.
constexpr qint64 LargestHelpFile = 4 * 1024 * 1024;

} // namespace

HelpWindow::HelpWindow(QWidget *owner)
    : QTextBrowser(owner)
{
    // Without this flag a browser with an owner would be embedded in it as a child.
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Vantrel Audio ヘルプ"));
    resize(520, 600);
}

void HelpWindow::Open(const QString &helpFile, bool atContents)
{
    if (atContents || helpFile != shownFile)
        Load(helpFile);
    show();
    raise();
    activateWindow();
    if (atContents)
        scrollToAnchor(QStringLiteral("contents"));
}

void HelpWindow::Load(const QString &helpFile)
{
    shownFile = helpFile;
    QFile file(helpFile);
    // A missing file has size 0 and passes the limit, so open() is what catches it.
    if (helpFile.isEmpty() || file.size() > LargestHelpFile || !file.open(QIODevice::ReadOnly)) {
        setPlainText(QStringLiteral("The help file could not be read: %1").arg(helpFile));
        return;
    }
    setHtml(QString::fromUtf8(file.readAll()));
}
