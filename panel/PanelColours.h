#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

// The panel's colour vocabulary.
namespace PanelColours {
inline const QColor CellNoTrack{0x80, 0x80, 0x80};
inline const QColor CellAvailable{0xC0, 0xC0, 0x00};
inline const QColor CellCurrent{0xC0, 0xC0, 0xFF};
inline const QColor LampOn{0x00, 0xFF, 0x00};
// Lamps are drawn grey at design and take the button face when put out.
inline const QColor LampDesign{0x80, 0x80, 0x80};
inline QColor LampOff()
{
    return QApplication::palette().color(QPalette::Button);
}
inline const QColor FieldBackground{0x00, 0x00, 0x00};
inline const QColor FieldText{0x00, 0xFF, 0x00};
} // namespace PanelColours
