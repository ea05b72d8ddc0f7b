#pragma once

#include <QTextBrowser>

// Shows the program's help file, a page of Qt rich text (HTML) whose
// contents section is marked with the anchor "contents".
class HelpWindow : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *owner = nullptr);

    // Shows the window on helpFile. At the contents, or, when the file is
    // already shown, where the reader left it. A file that cannot be read
    // leaves the window empty but for a line saying so.
    void Open(const QString &helpFile, bool atContents);

private:
    void Load(const QString &helpFile);

    QString shownFile;
};
