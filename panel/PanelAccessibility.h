#pragma once

#include <QAccessible>
#include <QHash>
#include <QObject>

class LcdField;

// Makes the panel's track cells and lamps, drawn as fields, read as what they
// are (TrackCellAccessible, LampAccessible), and tells a screen reader when a
// new colour changes what they say. Made by the panel, as its child; the
// factory that reads the fields is the process's, installed once at start.
class PanelAccessibility : public QObject
{
    Q_OBJECT

public:
    explicit PanelAccessibility(QWidget *panel);
    // It answers for the fields of any panel.
    static void InstallFactory();

    void AddTrackCell(LcdField *cell, int track);
    void AddLamp(LcdField *lamp, const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QAccessibleInterface *Interface(const QString &className, QObject *object);
    static void Forget(QObject *field);

    struct Cell {
        int track;
        QAccessible::State told;
    };
    struct Lamp {
        QString name;
        bool lit;
    };
    QHash<const QObject *, Cell> cells;
    QHash<const QObject *, Lamp> lamps;
};
