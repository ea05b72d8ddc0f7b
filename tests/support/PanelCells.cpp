/*
 * Builds two colour lists of equal length and order, one read from the form and one expected.
 */
#include "PanelCells.h"

#include "panel/Form1.h"
#include "panel/PanelColours.h"

namespace PanelCells {

QList<QColor> CellColours(const Form1 &form)
{
    QList<QColor> colours;
    for (int i = 1; i <= 16; ++i)
        colours.append(form.no[i]->BackgroundColour());
    return colours;
}

QList<QColor> Cells(int available)
{
    QList<QColor> colours;
    // Cells(3) gives cells 1 to 3 the available colour and 4 to 16 the other.
    for (int i = 1; i <= 16; ++i)
        colours.append(i <= available ? PanelColours::CellAvailable : PanelColours::CellNoTrack);
    return colours;
}

} // namespace PanelCells
