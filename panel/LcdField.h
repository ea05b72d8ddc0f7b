#pragma once

#include <QColor>
#include <QLineEdit>

// A locked single-line field of the liquid-crystal display: its own text and
// background colours, no editing, and a click signal for the track cells.
// Thread rule: GUI thread only, the fields waiting for their colours being one list.
class LcdField : public QLineEdit
{
    Q_OBJECT

public:
    // Empty: a text is laid out in the font the field has when it is set, so its font comes first.
    LcdField(const QColor &textColour, Qt::Alignment alignment, QWidget *parent);
    ~LcdField() override;

    QColor TextColour() const;
    void setTextColour(const QColor &colour);
    QColor BackgroundColour() const;
    void setBackgroundColour(const QColor &colour);
    // Shows the text from its first character, cut at the right edge where it does not fit.
    void setText(const QString &text);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Colours take effect once the handler that set them has run, all fields'
    // in one queued call, so a cell reset and marked again in one refresh is
    // not repainted.
    void SetColour(QPalette::ColorRole role, const QColor &colour);
    void ApplyColours();
    static void ApplyWaitingColours();
    // Where the text is drawn, with room to spare.
    QRect TextArea() const;

    QColor textWanted;
    QColor backgroundWanted;
    QColor textShown;
    QColor backgroundShown;
    bool colourPending = false;
};
