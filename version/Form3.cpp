/*
 * Builds a fixed-size dialog of labels, two dividing lines and an OK button, all in the
 * constructor. Positions are given in twips and converted to pixels, with no layout to move
 * anything. The helpers create, name and place a child and hand it to its parent, which deletes
 * it. After that, only the button's click and the key handler act.
 */
#include "Form3.h"

#include "platform/DiscIcon.h"
#include "platform/Twips.h"

#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const QString JapaneseFont = QStringLiteral("ＭＳ Ｐゴシック");

// The rectangle is relative to the parent, so labels inside Frame1 are measured from the frame's
// corner, not the dialog's.
QLabel *Label(QWidget *parent, const char *name, const QRect &twips, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(Twips::Rect(twips));
    return label;
}

// A horizontal line two pixels wide, drawn white whatever the style.
QFrame *Line(QWidget *parent, const char *name, int x1, int x2, int y)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    // Starting one pixel above y makes the two rows straddle it.
    line->setGeometry(Twips::ToPixels(x1), Twips::ToPixels(y) - 1, Twips::ToPixels(x2 - x1), 2);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Qt::white);
    line->setPalette(palette);
    // Without this the child would not paint its own background, and the white set in the palette
    // would not show.
    line->setAutoFillBackground(true);
    return line;
}

// The addresses: blue italic text.
void ShowAsAddress(QLabel *label, const QString &toolTip)
{
    QFont font = Twips::Font(JapaneseFont, 11.25);
    font.setItalic(true);
    label->setFont(font);
    // Changing a copy of the label's palette replaces the text colour and keeps its other colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    label->setPalette(palette);
    label->setToolTip(toolTip);
}

} // namespace

// CustomizeWindowHint turns off the default window decorations, so the title bar and close button
// have to be asked for by name.
Form3::Form3(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Version情報"));
    // Set empty rather than left unset, which would inherit the panel's icon.
    setWindowIcon(QIcon());
    setFixedSize(Twips::ToPixels(5310), Twips::ToPixels(3315));

    // Label sets the geometry first, as the scaling below reads the label's size.
    Image1 = Label(this, "Image1", QRect(150, 150, 840, 840), QString());
    // Stretched pixel for pixel, so the picture stays crisp.
    Image1->setPixmap(DiscIcon::Picture(true).scaled(Image1->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::Rect(1200, 0, 3975, 1095));
    Label1 = Label(Frame1, "Label1", QRect(120, 195, 3720, 360), QStringLiteral("Vantrel Audio  Version 1.10"));
    // At its size the title is wider than its room: narrowed, it is not cut off.
    Label1->setFont(Twips::NarrowedToFit(Twips::Font(JapaneseFont, 18), Label1->text(), Label1->width()));
    Label2 = Label(Frame1, "Label2", QRect(1440, 700, 2295, 255), QStringLiteral("by the Vantrel team"));
    Label2->setFont(Twips::Font(JapaneseFont, 11.25));

    // The lines at 1320 and 2640 part the frame, the addresses and the button; the lowest address
    // ends at 2280 + 255 = 2535, just above the second line.
    Line1 = Line(this, "Line1", 120, 5160, 1320);
    Label4 = Label(this, "Label4", QRect(240, 1440, 1215, 255), QStringLiteral("ホームページ"));
    HP = Label(this, "HP", QRect(360, 1680, 4455, 255), QStringLiteral("https://www.example.org/vantrel-audio/"));
    ShowAsAddress(HP, QStringLiteral("ホームページのアドレスです"));
    Label5 = Label(this, "Label5", QRect(240, 2040, 735, 255), QStringLiteral("メール"));
    MALE = Label(this, "MALE", QRect(360, 2280, 2415, 255), QStringLiteral("audio@example.org"));
    ShowAsAddress(MALE, QStringLiteral("Ｅメールのアドレスです"));
    Line2 = Line(this, "Line2", 120, 5160, 2640);

    Command1 = new QPushButton(QStringLiteral("Ｏ　Ｋ"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Read as its letters, not as wide letters and a wide space.
    Command1->setAccessibleName(QStringLiteral("OK"));
    Command1->setGeometry(Twips::Rect(2160, 2805, 975, 375));
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    Command1->setFocus();
}

void Form3::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Esc by rejecting, which hides the dialog. Accepting the event here also
    // keeps it from passing on to a parent; other keys keep QDialog's handling, such as Enter
    // pressing the default button.
    if (event->key() == Qt::Key_Escape)
        event->accept();
    else
        QDialog::keyPressEvent(event);
}
