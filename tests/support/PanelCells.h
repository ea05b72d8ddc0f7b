#pragma once

#include <QColor>
#include <QList>

class Form1;

// The sixteen track cells' backgrounds, in order, to compare as one list.
namespace PanelCells {

QList<QColor> CellColours(const Form1 &form);
// Cells 1 to `available` of a disc's tracks, the rest without a track.
QList<QColor> Cells(int available);

} // namespace PanelCells
