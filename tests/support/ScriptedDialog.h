#pragma once

#include "platform/dialog/CommonDialog.h"

#include <QStringList>

#include <functional>

// A file dialog that answers from a script instead of asking the user, and
// records what it was asked.
class ScriptedDialog : public CommonDialog
{
    Q_OBJECT

public:
    using CommonDialog::CommonDialog;

    QStringList answers; // consumed in order; "" (or none left) cancels
    int asked = 0;
    QStringList filtersAsked;    // "description|pattern" of each ask
    QStringList foldersAsked;    // the folder each ask opened in
    std::function<void()> onAsk; // runs while the dialog is open

protected:
    QString AskForFile(const QString &description, const QString &pattern, const QString &initialFolder) override;
};
