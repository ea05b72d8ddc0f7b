#pragma once

#include <QAccessibleWidget>

class LcdField;

// A lamp as a screen reader meets it: its name says whether it is lit ("CD
// lamp, lit"), as its colour says to the eye.
class LampAccessible : public QAccessibleWidget
{
public:
    LampAccessible(LcdField *lamp, const QString &name);

    static bool IsLit(const LcdField *lamp);

    QString text(QAccessible::Text t) const override;

private:
    const QString name;
};
