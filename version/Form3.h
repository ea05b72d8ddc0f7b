#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

// The version window: the product's name and version, its makers and where
// to reach them. Shown modally by the panel; OK hides it for the next showing.
class Form3 : public QDialog
{
    Q_OBJECT

public:
    explicit Form3(QWidget *owner);

    QLabel *Image1;
    QGroupBox *Frame1;
    QLabel *Label1;
    QLabel *Label2;
    QFrame *Line1;
    QLabel *Label4;
    QLabel *HP;
    QLabel *Label5;
    QLabel *MALE;
    QFrame *Line2;
    QPushButton *Command1;

protected:
    // There is no cancel button, so Esc does nothing.
    void keyPressEvent(QKeyEvent *event) override;
};
