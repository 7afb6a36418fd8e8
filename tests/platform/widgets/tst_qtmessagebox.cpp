#include "platform/widgets/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zp;

class tst_QtMessageBox final : public QObject {
    Q_OBJECT

private slots:
    void modalWithOkOnlyAndNoIcon();
    void questionGivesTheAnswerClicked_data();
    void questionGivesTheAnswerClicked();
};

// The failure path shows "<number>  <description>"; the text must appear exactly, markup and all.
// What the box shows is taken, and the box closed, from a timer; the checks come after show()
// returns, so a failed one ends the test instead of leaving the box open.
void tst_QtMessageBox::modalWithOkOnlyAndNoIcon() {
    QWidget window;
    window.show();
    QtMessageBox messages(&window);

    struct Seen {
        bool box = false;
        QString text, title;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        qsizetype buttonCount = 0;
        bool modal = false;
        QWidget* parent = nullptr;
    } seen;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        closer.stop();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            modal->close();
            return;
        }
        seen = {true,
                box->text(),
                box->windowTitle(),
                box->textFormat(),
                box->icon(),
                box->standardButtons(),
                box->buttons().size(),
                box->isModal(),
                box->parentWidget()};
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->done(0);
    });
    closer.start();
    messages.show("482  Printer error: <b>\"Büro\"</b>", "ZorvanePrint"); // returns once the box closes
    QVERIFY(seen.box);
    QCOMPARE(seen.text, QString("482  Printer error: <b>\"Büro\"</b>"));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.title, QString("ZorvanePrint"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.buttonCount, 1);
    QVERIFY(seen.modal);
    QCOMPARE(seen.parent, &window);
}

// A question: its two answers as buttons, in order, the first the default; the answer is the
// button clicked, and Esc gives the first.
void tst_QtMessageBox::questionGivesTheAnswerClicked_data() {
    QTest::addColumn<QString>("press"); // a caption, or "Esc"
    QTest::addColumn<int>("answer");
    QTest::newRow("first") << "&Wait" << int(MessageBox::Answer::First);
    QTest::newRow("second") << "&Cancel Printing" << int(MessageBox::Answer::Second);
    QTest::newRow("Esc") << "Esc" << int(MessageBox::Answer::First);
}

void tst_QtMessageBox::questionGivesTheAnswerClicked() {
    QFETCH(QString, press);
    QFETCH(int, answer);
    QWidget window;
    window.show();
    QtMessageBox messages(&window);
    QStringList captions;
    QString text, defaultCaption;
    Qt::TextFormat format = Qt::AutoText;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        closer.stop();
        text = box->text();
        format = box->textFormat();
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (press == QLatin1String("Esc")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == press)
                button->click();
        if (box->isVisible())
            box->done(0);
    });
    closer.start();
    const MessageBox::Answer given =
        messages.ask("Wait for <i>it</i>?", "ZorvanePrint", "&Wait", "&Cancel Printing");
    QCOMPARE(text, QStringLiteral("Wait for <i>it</i>?"));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(captions.size(), 2);
    QVERIFY2(captions.contains(QStringLiteral("&Wait")) &&
                 captions.contains(QStringLiteral("&Cancel Printing")),
             qPrintable(captions.join(QLatin1Char(','))));
    QCOMPARE(defaultCaption, QStringLiteral("&Wait"));
    QCOMPARE(int(given), answer);
}

QTEST_MAIN(tst_QtMessageBox)
#include "tst_qtmessagebox.moc"
