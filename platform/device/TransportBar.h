#pragma once

#include "MediaCodes.h"

#include <QWidget>

#include <array>

class QToolButton;

// The strip of nine transport buttons: it shows which can be pressed and
// reports presses; what a press does is its owner's business.
// Thread rule: GUI thread only.
class TransportBar : public QWidget
{
    Q_OBJECT

public:
    using Button = MediaCodes::Button;

    explicit TransportBar(QWidget *parent = nullptr);

    // The buttons that can be pressed now; Record never can.
    void showState(bool ready, bool playing, bool paused, bool canEject);
    bool canPress(Button button) const;

signals:
    void pressed(MediaCodes::Button button);

private:
    // The usual media symbol of a button.
    static QIcon symbol(Button button);
    QToolButton *buttonOf(Button button) const { return buttons[size_t(button)]; }

    static constexpr int ButtonCount = int(Button::Eject) + 1;
    std::array<QToolButton *, ButtonCount> buttons{};
};
