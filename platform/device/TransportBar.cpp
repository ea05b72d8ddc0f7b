/*
 * Builds a row of tool buttons with icons painted in code, and turns each click into one signal
 * carrying the button's code. A single index ties together a button's name, symbol, signal value
 * and place in the array. The owner passes in the playback state, which decides what is enabled; a
 * click changes nothing here by itself.
 */
#include "TransportBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

// An entry's position must equal its Button value, because the constructor looks up name and
// symbol with the same index.
constexpr std::array ButtonNames{"Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"};

// A triangle in the box, its tip at the middle of the right or the left edge.
QPolygonF triangle(double left, double right, double top, double bottom, bool pointsRight)
{
    // For (5, 13, 3, 13, false) the tip is x = 5 and the base x = 13, giving the points (13, 3),
    // (5, 8) and (13, 13).
    const double tip = pointsRight ? right : left, base = pointsRight ? left : right;
    return QPolygonF({QPointF(base, top), QPointF(tip, (top + bottom) / 2), QPointF(base, bottom)});
}

} // namespace

QIcon TransportBar::symbol(Button button)
{
    using enum MediaCodes::Button;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes below are given on a 16 by 16 grid; doubling fills the 32 pixel pixmap, so x = 13
    // lands on pixel 26.
    painter.scale(2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    switch (button) {
    case Prev:
        painter.drawRect(QRectF(3, 3, 2, 10));
        painter.drawPolygon(triangle(5, 13, 3, 13, false));
        break;
    case Next:
        painter.drawPolygon(triangle(3, 11, 3, 13, true));
        painter.drawRect(QRectF(11, 3, 2, 10));
        break;
    case Play:
        painter.drawPolygon(triangle(4, 13, 2, 14, true));
        break;
    case Pause:
        painter.drawRect(QRectF(4, 3, 3, 10));
        painter.drawRect(QRectF(9, 3, 3, 10));
        break;
    case Back:
        painter.drawPolygon(triangle(1, 8, 4, 12, false));
        painter.drawPolygon(triangle(8, 15, 4, 12, false));
        break;
    case Step:
        painter.drawPolygon(triangle(1, 8, 4, 12, true));
        painter.drawPolygon(triangle(8, 15, 4, 12, true));
        break;
    case Stop:
        painter.drawRect(QRectF(4, 4, 8, 8));
        break;
    case Record:
        painter.setBrush(QColor(0xC0, 0x10, 0x10));
        painter.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    case Eject:
        painter.drawPolygon(QPolygonF({QPointF(2, 9), QPointF(8, 3), QPointF(14, 9)}));
        painter.drawRect(QRectF(2, 11, 12, 2));
        break;
    }
    return QIcon(pixmap);
}

TransportBar::TransportBar(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(ButtonNames[i]));
        button->setToolTip(QLatin1String(ButtonNames[i]));
        button->setAccessibleName(QLatin1String(ButtonNames[i]));
        button->setIcon(symbol(Button(i)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Tab reaches each button in turn; Space presses the focused one, and Enter too (the panel's key handler).
        button->setFocusPolicy(Qt::StrongFocus);
        // The index is captured by value, as the loop variable is gone by the time of a click.
        connect(button, &QToolButton::clicked, this, [this, i] { emit pressed(Button(i)); });
        row->addWidget(button);
        buttons[i] = button;
    }
    // With every flag false all buttons start disabled, until the owner reports a state.
    showState(false, false, false, false);
}

void TransportBar::showState(bool ready, bool playing, bool paused, bool canEject)
{
    using enum MediaCodes::Button;
    buttonOf(Prev)->setEnabled(ready);
    buttonOf(Next)->setEnabled(ready);
    // While paused, Play stays enabled to resume, provided playing is passed as false; Pause
    // follows playing alone.
    buttonOf(Play)->setEnabled(ready && !playing);
    buttonOf(Pause)->setEnabled(playing);
    buttonOf(Back)->setEnabled(ready && !playing);
    buttonOf(Step)->setEnabled(ready && !playing);
    buttonOf(Stop)->setEnabled(playing || paused);
    buttonOf(Record)->setEnabled(false);
    buttonOf(Eject)->setEnabled(ready && canEject);
}

bool TransportBar::canPress(Button button) const
{
    // Qt also reports a button as disabled while a parent widget is, so this can be false whatever
    // showState last set.
    return buttonOf(button)->isEnabled();
}
