#include "LcdField.h"

#include "PanelColours.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

namespace {

// Fields whose new colours wait for the queued call that applies them.
QList<LcdField *> &WaitingFields()
{
    static QList<LcdField *> fields;
    return fields;
}

void Unheard(QAccessibleEvent *)
{
}

} // namespace

LcdField::LcdField(const QColor &textColour, Qt::Alignment alignment, QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setAlignment(alignment);
    setCursor(Qt::ArrowCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTextMargins(0, 0, 0, 0);
    setBackgroundColour(PanelColours::FieldBackground);
    setTextColour(textColour);
}

LcdField::~LcdField()
{
    WaitingFields().removeOne(this);
}

void LcdField::setText(const QString &text)
{
    // The refresh rewrites every field twice a second; a text that stays the same costs no repaint.
    if (text == QLineEdit::text())
        return;
    // QLineEdit repaints the whole field for a new text; Text1 lies under most of
    // the panel, so every control on it would be repainted each second.
    const QRect before = TextArea();
    setAttribute(Qt::WA_UpdatesDisabled);
    // Only the focused field tells a screen reader of its new text: the others would chatter twice a second.
    const bool heard = hasFocus();
    const QAccessible::UpdateHandler handler = heard ? nullptr : QAccessible::installUpdateHandler(Unheard);
    QLineEdit::setText(text);
    // QLineEdit leaves the cursor at the end, which scrolls a text too long for the field to its end.
    setCursorPosition(0);
    if (!heard)
        QAccessible::installUpdateHandler(handler);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    update(before | TextArea());
}

QRect LcdField::TextArea() const
{
    // The frame and QLineEdit's own margins stand between the contents and the text.
    constexpr int Slack = 6;
    const QFontMetrics metrics = fontMetrics();
    const QSize size(metrics.horizontalAdvance(text()), metrics.height());
    return QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect())
        .adjusted(-Slack, -Slack, Slack, Slack)
        .intersected(rect());
}

QColor LcdField::TextColour() const
{
    return textWanted;
}

void LcdField::setTextColour(const QColor &colour)
{
    SetColour(QPalette::Text, colour);
}

QColor LcdField::BackgroundColour() const
{
    return backgroundWanted;
}

void LcdField::setBackgroundColour(const QColor &colour)
{
    SetColour(QPalette::Base, colour);
}

void LcdField::SetColour(QPalette::ColorRole role, const QColor &colour)
{
    (role == QPalette::Text ? textWanted : backgroundWanted) = colour;
    // The refresh sets every cell's colour twice a second, most of them to what they show.
    if (colourPending || colour == (role == QPalette::Text ? textShown : backgroundShown))
        return;
    if (WaitingFields().isEmpty())
        QMetaObject::invokeMethod(qApp, &LcdField::ApplyWaitingColours, Qt::QueuedConnection);
    colourPending = true;
    WaitingFields().append(this);
}

void LcdField::ApplyWaitingColours()
{
    // A field may go while another's new palette is taken in.
    while (!WaitingFields().isEmpty())
        WaitingFields().takeFirst()->ApplyColours();
}

void LcdField::ApplyColours()
{
    if (!colourPending)
        return;
    colourPending = false;
    WaitingFields().removeOne(this);
    textShown = textWanted;
    backgroundShown = backgroundWanted;
    QPalette p = palette();
    // Locked fields keep their colours whether or not the window is active.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, textWanted);
        p.setColor(group, QPalette::Base, backgroundWanted);
    }
    if (p != palette())
        setPalette(p);
}

void LcdField::paintEvent(QPaintEvent *event)
{
    // A picture taken before the event loop went on still shows the colours last set.
    ApplyColours();
    QLineEdit::paintEvent(event);
}

void LcdField::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}
