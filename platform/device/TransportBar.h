#pragma once

#include <QWidget>

#include <array>

class QToolButton;

// GUI thread only. The strip of nine transport buttons: it shows which can be
// pressed and reports presses; what a press does is its owner's business.
class TransportBar : public QWidget
{
    Q_OBJECT

public:
    enum Button { Prev, Next, Play, Pause, Back, Step, Stop, Record, Eject, ButtonCount };

    explicit TransportBar(QWidget *parent = nullptr);

    // The buttons that can be pressed now; Record never can.
    void showState(bool ready, bool playing, bool paused, bool canEject);

signals:
    void pressed(TransportBar::Button button);

private:
    // The usual media symbol of a button.
    static QIcon symbol(Button button);

    std::array<QToolButton *, ButtonCount> buttons{};
};
