/*
 * Derives a track cell's states from its background colour. StateOf serves both state(), which
 * answers a reader's query, and PanelAccessibility, which detects changes with it, so the two
 * agree. Pressing emits the field's own Clicked signal, the same path as a mouse click.
 */
#include "TrackCellAccessible.h"

#include "LcdField.h"
#include "PanelColours.h"

TrackCellAccessible::TrackCellAccessible(LcdField *cell, int track)
    : QAccessibleWidget(cell, QAccessible::Button)
    , track(track)
{
}

LcdField *TrackCellAccessible::Cell() const
{
    return static_cast<LcdField *>(widget());
}

// CellAvailable matches neither comparison, so such a cell is enabled and unchecked.
QAccessible::State TrackCellAccessible::StateOf(const QColor &background)
{
    QAccessible::State state;
    // Unavailable to the reader only: a click on such a cell still goes to the panel.
    state.disabled = background == PanelColours::CellNoTrack;
    state.checkable = true;
    state.checked = background == PanelColours::CellCurrent;
    return state;
}

QString TrackCellAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Track %1").arg(track);
    return QAccessibleWidget::text(t);
}

QAccessible::State TrackCellAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const QAccessible::State drawn = StateOf(Cell()->palette().color(QPalette::Base));
    // Combined rather than replaced, so a cell whose widget is itself disabled stays unavailable
    // whatever its colour.
    state.disabled = state.disabled || drawn.disabled;
    state.checkable = drawn.checkable;
    state.checked = drawn.checked;
    return state;
}

QStringList TrackCellAccessible::actionNames() const
{
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void TrackCellAccessible::doAction(const QString &actionName)
{
    // Queued, so a reader's call returns before the disc is opened and played.
    if (actionName == pressAction())
        QMetaObject::invokeMethod(Cell(), &LcdField::Clicked, Qt::QueuedConnection);
    else
        QAccessibleWidget::doAction(actionName);
}
