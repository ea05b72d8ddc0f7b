#pragma once

#include <QAccessibleWidget>

class LcdField;

// A track cell as a screen reader meets it: a button named for its track,
// pressed as a click presses it. Its colour says the rest, so its state follows
// it: a cell without a track is unavailable, the current track's is checked.
class TrackCellAccessible : public QAccessibleWidget
{
public:
    TrackCellAccessible(LcdField *cell, int track);

    // The states a cell drawn on this background has.
    static QAccessible::State StateOf(const QColor &background);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    LcdField *Cell() const;

    const int track;
};
