/*
 * Registration, lookup and notification all work from two hashes keyed by field. Adding a field
 * records what its present colour says, then drops its old interface so that the factory builds
 * one from the new entry. From then on the event filter compares each palette change with the
 * recorded state and announces only differences. The factory is static and reaches the hashes
 * through the field's parent, so a registered field must be a direct child of the panel.
 */
#include "PanelAccessibility.h"

#include "LampAccessible.h"
#include "LcdField.h"
#include "TrackCellAccessible.h"

#include <QEvent>

#include <utility>

PanelAccessibility::PanelAccessibility(QWidget *panel)
    : QObject(panel)
{
}

void PanelAccessibility::InstallFactory()
{
    QAccessible::installFactory(&PanelAccessibility::Interface);
}

void PanelAccessibility::AddTrackCell(LcdField *cell, int track)
{
    // The entry goes in before Forget, since the factory picks the interface by looking it up
    // here.
    cells.insert(cell, {track, TrackCellAccessible::StateOf(cell->palette().color(QPalette::Base))});
    cell->installEventFilter(this);
    Forget(cell);
}

void PanelAccessibility::AddLamp(LcdField *lamp, const QString &name)
{
    lamps.insert(lamp, {name, LampAccessible::IsLit(lamp)});
    lamp->installEventFilter(this);
    Forget(lamp);
}

void PanelAccessibility::Forget(QObject *field)
{
    // A field's first text made it an interface as a plain field, before it was
    // known as a cell or lamp: the next query makes it anew, as what it is.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(field)));
}

QAccessibleInterface *PanelAccessibility::Interface(const QString &className, QObject *object)
{
    // Returning null is no failure: Qt then tries the base class names, so an unregistered field
    // reads as a plain line edit.
    if (className != QLatin1String("LcdField") || !object->parent())
        return nullptr;
    const auto *owner = object->parent()->findChild<PanelAccessibility *>(QString(), Qt::FindDirectChildrenOnly);
    if (!owner)
        return nullptr;
    auto *field = static_cast<LcdField *>(object);
    if (const auto cell = owner->cells.constFind(object); cell != owner->cells.cend())
        return new TrackCellAccessible(field, cell->track);
    if (const auto lamp = owner->lamps.constFind(object); lamp != owner->lamps.cend())
        return new LampAccessible(field, lamp->name);
    return nullptr;
}

bool PanelAccessibility::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::PaletteChange)
        return false;
    auto *field = static_cast<LcdField *>(watched);
    if (const auto cell = cells.find(watched); cell != cells.end()) {
        const QAccessible::State before = cell->told;
        // Recorded even while no reader is active, so one started later hears no outdated
        // difference.
        cell->told = TrackCellAccessible::StateOf(field->palette().color(QPalette::Base));
        // One event a state: the AT-SPI bridge passes on only one state of each event.
        QAccessible::State disabled, checked;
        // A set bit means that the state changed, not that it is on. From CellNoTrack to
        // CellCurrent both differ, giving two events; from CellAvailable to CellCurrent only
        // checked does.
        disabled.disabled = before.disabled != cell->told.disabled;
        checked.checked = before.checked != cell->told.checked;
        for (const QAccessible::State &changed : {disabled, checked}) {
            if (QAccessible::isActive() && changed != QAccessible::State()) {
                QAccessibleStateChangeEvent change(watched, changed);
                QAccessible::updateAccessibility(&change);
            }
        }
    } else if (const auto lamp = lamps.find(watched); lamp != lamps.end()) {
        const bool was = std::exchange(lamp->lit, LampAccessible::IsLit(field));
        if (QAccessible::isActive() && was != lamp->lit) {
            QAccessibleEvent renamed(watched, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
    }
    return false;
}
