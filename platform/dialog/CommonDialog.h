#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class HelpWindow;

// The file and help dialog the panel talks to: it asks for one media file at a
// time and opens the help file. Shown over the parent widget, when it has one.
class CommonDialog : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~CommonDialog() override;

    QString Filter;    // "description|pattern"
    QString FileName;  // full path of the last chosen file, "" before any choice
    QString FileTitle; // its name without folder
    QString InitDir;   // "" lets the dialog choose its own folder
    QString HelpFile;
    int HelpCommand = 0; // 3: open the help at its contents

    // False when cancelled; FileName and FileTitle then keep their old values.
    bool ShowOpen();
    void ShowHelp();

protected:
    // The interactive part, so tests can answer the dialog: the chosen path,
    // or "" when cancelled.
    virtual QString AskForFile(const QString &description, const QString &pattern, const QString &initialFolder);

private:
    QPointer<HelpWindow> helpWindow;
};
