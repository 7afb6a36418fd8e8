#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/widgets/QtMessageBox.h"

using namespace zp;

class tst_QtMessageBox final : public QObject {
    Q_OBJECT

private slots:
    void modalWithOkOnlyAndNoIcon();
};

// The failure path shows "<number>  <description>"; the text must appear exactly, markup and all.
void tst_QtMessageBox::modalWithOkOnlyAndNoIcon() {
    QWidget window;
    window.show();
    QtMessageBox messages(&window);

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        seen = true;
        QCOMPARE(box->text(), QString("482  Printer error: <b>\"Büro\"</b>"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->windowTitle(), QString("ZorvanePrint"));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->buttons().size(), 1);
        QVERIFY(box->isModal());
        QCOMPARE(box->parentWidget(), &window);
        box->button(QMessageBox::Ok)->click();
    });
    messages.show("482  Printer error: <b>\"Büro\"</b>", "ZorvanePrint"); // returns once OK is pressed
    QVERIFY(seen);
}

QTEST_MAIN(tst_QtMessageBox)
#include "tst_qtmessagebox.moc"
