/*
 * Judges a lamp by its palette's text colour, the one already applied to the field, and adds the
 * result to its name; other texts come from QAccessibleWidget.
 */
#include "LampAccessible.h"

#include "LcdField.h"
#include "PanelColours.h"

LampAccessible::LampAccessible(LcdField *lamp, const QString &name)
    : QAccessibleWidget(lamp, QAccessible::StaticText)
    , name(name)
{
}

bool LampAccessible::IsLit(const LcdField *lamp)
{
    return lamp->palette().color(QPalette::Text) == PanelColours::LampOn;
}

QString LampAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return name + (IsLit(static_cast<LcdField *>(widget())) ? QStringLiteral(", lit") : QStringLiteral(", off"));
    return QAccessibleWidget::text(t);
}
