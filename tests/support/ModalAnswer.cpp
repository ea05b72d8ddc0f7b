/*
 * Polls every 20 ms from a timer, which also fires inside a modal window's own event loop, and so
 * reaches the window while the test is blocked in exec().
 */
#include "ModalAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

ModalAnswer::ModalAnswer(Answer answer, int deadlineMs)
    : answer(std::move(answer))
    , deadline(deadlineMs)
{
    connect(&timer, &QTimer::timeout, this, &ModalAnswer::poll);
    timer.start(20);
}

void ModalAnswer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    // The deadline runs from construction, not from when a window appears.
    if (!deadline.hasExpired()) {
        ++answerCount;
        answer(modal);
        return;
    }
    gaveUp = true;
    qWarning("ModalAnswer: the modal window '%s' was still up at the deadline; closing it",
             qPrintable(modal->windowTitle()));
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->hide();
}
