#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the modal window that a test's exec() puts up. While one is up the
// answer is given again on each poll, for an answer the window refused (a file
// dialog's accept() with nothing selected yet); once the deadline passes every
// modal window is rejected, so a regression fails in seconds instead of hanging.
class ModalAnswer : public QObject
{
public:
    using Answer = std::function<void(QWidget *modal)>;

    explicit ModalAnswer(Answer answer, int deadlineMs = 15000);

    // How many times a modal window was seen and answered.
    int answers() const { return answerCount; }
    // True when the deadline had to close a modal window.
    bool timedOut() const { return gaveUp; }

private:
    void poll();

    Answer answer;
    QDeadlineTimer deadline;
    QTimer timer;
    int answerCount = 0;
    bool gaveUp = false;
};
