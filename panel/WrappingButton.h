#pragma once

#include <QPushButton>

// A push button whose caption breaks onto further lines when the button is
// too narrow for it, letter by letter if need be: the tall, slim POWER button
// shows its caption as a column.
class WrappingButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};
