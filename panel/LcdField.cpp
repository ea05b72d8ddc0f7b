#include "LcdField.h"

#include "PanelColours.h"

#include <QMouseEvent>

LcdField::LcdField(const QString &text, const QColor &textColour, Qt::Alignment alignment, QWidget *parent)
    : QLineEdit(text, parent)
{
    setReadOnly(true);
    setFrame(false);
    setAlignment(alignment);
    setCursor(Qt::ArrowCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTextMargins(0, 0, 0, 0);
    setBackgroundColour(PanelColours::FieldBackground);
    setTextColour(textColour);
    // A field shows its text from the first character, cut at the right edge where it does not fit.
    setCursorPosition(0);
    connect(this, &QLineEdit::textChanged, this, [this] { setCursorPosition(0); });
}

QColor LcdField::textColour() const
{
    return palette().color(QPalette::Text);
}

void LcdField::setTextColour(const QColor &colour)
{
    setColour(QPalette::Text, colour);
}

QColor LcdField::backgroundColour() const
{
    return palette().color(QPalette::Base);
}

void LcdField::setBackgroundColour(const QColor &colour)
{
    setColour(QPalette::Base, colour);
}

void LcdField::setColour(QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = palette();
    // Locked fields keep their colours whether or not the window is active.
    p.setColor(QPalette::Active, role, colour);
    p.setColor(QPalette::Inactive, role, colour);
    p.setColor(QPalette::Disabled, role, colour);
    setPalette(p);
}

void LcdField::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
