#pragma once

#include <QColor>
#include <QLineEdit>

// A locked single-line field of the liquid-crystal display: its own text and
// background colours, no editing, and a click signal for the track cells.
class LcdField : public QLineEdit
{
    Q_OBJECT

public:
    // Empty: a text is laid out in the font the field has when it is set, so its font comes first.
    LcdField(const QColor &textColour, Qt::Alignment alignment, QWidget *parent);
    ~LcdField() override;

    QColor textColour() const;
    void setTextColour(const QColor &colour);
    QColor backgroundColour() const;
    void setBackgroundColour(const QColor &colour);
    // Shows the text from its first character, cut at the right edge where it does not fit.
    void setText(const QString &text);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Colours take effect once the handler that set them has run, all fields'
    // in one queued call, so a cell reset and marked again in one refresh is
    // not repainted. Thread: GUI thread only.
    void setColour(QPalette::ColorRole role, const QColor &colour);
    void applyColours();
    static void applyWaitingColours();
    // Where the text is drawn, with room to spare.
    QRect textArea() const;

    QColor textWanted;
    QColor backgroundWanted;
    QColor textShown;
    QColor backgroundShown;
    bool colourPending = false;
};
