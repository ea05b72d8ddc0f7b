/*
 * Checks the version window: where its controls stand, its texts, fonts and colours, which control
 * takes the focus, and how it closes. The layout and text tests build a Form3 and read its
 * properties without showing it; the focus and closing tests have to display it. The closing test
 * runs the form modally, so its input is prepared in a ModalAnswer before exec blocks. Font
 * substitutes are registered once, ahead of the tests, because the text widths measured later can
 * depend on them.
 */
#include "ModalAnswer.h"
#include "platform/DiscIcon.h"
#include "version/Form3.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

class TestForm3 : public QObject
{
    Q_OBJECT

private slots:
    // The label fonts keep the Japanese family name, and Qt turns to this list where that font is
    // not installed.
    void initTestCase()
    {
        // As the program does before building its windows.
        QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"), {"IPAPGothic", "Noto Sans CJK JP"});
    }

    void controlsStandWhereLaidOut_data()
    {
        // An empty parent name stands for the form itself. Positions count from the parent's
        // corner: Label2 at 96, 47 inside Frame1 at 80, 0 stands at 176, 47 in the window.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("Image1") << "Image1"
                                << "" << QRect(10, 10, 56, 56);
        QTest::newRow("Frame1") << "Frame1"
                                << "" << QRect(80, 0, 265, 73);
        QTest::newRow("Label1") << "Label1"
                                << "Frame1" << QRect(8, 13, 248, 24);
        QTest::newRow("Label2") << "Label2"
                                << "Frame1" << QRect(96, 47, 153, 17);
        QTest::newRow("Line1") << "Line1"
                               << "" << QRect(8, 87, 336, 2);
        QTest::newRow("Label4") << "Label4"
                                << "" << QRect(16, 96, 81, 17);
        QTest::newRow("HP") << "HP"
                            << "" << QRect(24, 112, 297, 17);
        QTest::newRow("Label5") << "Label5"
                                << "" << QRect(16, 136, 49, 17);
        QTest::newRow("MALE") << "MALE"
                              << "" << QRect(24, 152, 161, 17);
        QTest::newRow("Line2") << "Line2"
                               << "" << QRect(8, 175, 336, 2);
        QTest::newRow("Command1") << "Command1"
                                  << "" << QRect(144, 187, 65, 25);
    }
    void controlsStandWhereLaidOut()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, pixels);
        Form3 form(nullptr);
        auto *control = form.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), pixels);
    }

    void windowAndTexts()
    {
        Form3 form(nullptr);
        QCOMPARE(form.windowTitle(), QString::fromUtf8("Version情報"));
        QCOMPARE(form.size(), QSize(354, 221));
        // Equal limits mean that the user can't resize the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        // The mask leaves just the window type, since the flags also hold the hints checked below.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // A tool window without an icon, not even its owner's.
        QWidget owner;
        owner.setWindowIcon(DiscIcon::Icon(true));
        QVERIFY(Form3(&owner).windowIcon().isNull());

        QCOMPARE(form.Frame1->title(), "");
        QCOMPARE(form.Label1->text(), "Vantrel Audio  Version 1.10");
        QCOMPARE(form.Label4->text(), QString::fromUtf8("ホームページ"));
        QCOMPARE(form.Label5->text(), QString::fromUtf8("メール"));
        QCOMPARE(form.Command1->text(), QString::fromUtf8("Ｏ　Ｋ"));
        QVERIFY(form.HP->text().startsWith("https://www.example.org/"));
        QVERIFY(form.MALE->text().endsWith("@example.org"));
        QVERIFY(!form.Label2->text().isEmpty());
        QCOMPARE(form.HP->toolTip(), QString::fromUtf8("ホームページのアドレスです"));
        QCOMPARE(form.MALE->toolTip(), QString::fromUtf8("Ｅメールのアドレスです"));

        // Fonts in pixels: 18 pt is 24, 11.25 pt is 15.
        const QString family = QString::fromUtf8("ＭＳ Ｐゴシック");
        for (auto [label, pixels, italic] : {std::tuple{form.Label1, 24, false}, std::tuple{form.Label2, 15, false},
                                             std::tuple{form.HP, 15, true}, std::tuple{form.MALE, 15, true}}) {
            QCOMPARE(label->font().family(), family);
            // pixelSize() returns -1 for a font set in points, so this also demands a size given
            // in pixels, which does not vary with the screen's resolution. The conversion is that
            // of 96 dpi: 18 * 96 / 72 = 24.
            QCOMPARE(label->font().pixelSize(), pixels);
            QCOMPARE(label->font().italic(), italic);
            // Each text is readable whole within its label.
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->objectName()));
        }
        for (QLabel *address : {form.HP, form.MALE})
            QCOMPARE(address->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
        for (QFrame *line : {form.Line1, form.Line2}) {
            // The palette's Window colour shows as a white line because the frame fills its
            // background, so the two checks belong together.
            QVERIFY(line->autoFillBackground());
            QCOMPARE(line->palette().color(QPalette::Window), QColor(Qt::white));
        }

        const QImage picture = form.Image1->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(56, 56));
        // The icon is enlarged 56 / 32 = 1.75 times, and the pixels compared must keep their exact
        // colours: 28 / 1.75 is 16, and 55 / 1.75 is 31.4, which falls in column 31.
        const QImage icon = DiscIcon::Picture(true).toImage();
        QCOMPARE(picture.pixel(0, 0), icon.pixel(0, 0));
        QCOMPARE(picture.pixel(28, 28), icon.pixel(16, 16));
        QCOMPARE(picture.pixel(55, 28), icon.pixel(31, 16));
    }

    void onlyOkTakesTheFocus()
    {
        Form3 form(nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.focusWidget(), form.Command1);
        // findChildren goes down into Frame1 too, so the labels inside it are held to the same
        // rule.
        for (QWidget *child : form.findChildren<QWidget *>()) {
            if (child != form.Command1)
                QCOMPARE(child->focusPolicy(), Qt::NoFocus);
        }
    }

    void escapeDoesNothingOkHides()
    {
        QPointer<Form3> form = new Form3(nullptr);
        // The second round shows that OK hides the form without destroying it, and that exec can
        // run on it again.
        for (int showing = 1; showing <= 2; ++showing) {
            bool shownAfterEscape = false;
            // This has to be in place before exec, which does not return until the dialog is
            // closed.
            ModalAnswer answer([&](QWidget *modal) {
                QCOMPARE(modal, form.data());
                QTest::keyClick(form->Command1, Qt::Key_Escape);
                // The result is noted here and checked after exec. A QVERIFY failing at this point
                // would return from the lambda before the click that ends the dialog.
                shownAfterEscape = form->isVisible();
                QTest::mouseClick(form->Command1, Qt::LeftButton);
            });
            QCOMPARE(form->exec(), int(QDialog::Accepted));
            QVERIFY(!answer.timedOut());
            QVERIFY(shownAfterEscape);
            QVERIFY(form);
            QVERIFY(form->isHidden());
        }
        // The form was made without a parent, so nothing else deletes it.
        delete form;
    }
};

QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
