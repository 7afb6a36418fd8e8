#include "platform/widgets/FitToFont.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QTest>

using zp::FitToFont;

class tst_FitToFont : public QObject {
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
};

void tst_FitToFont::fit_data() {
    QTest::addColumn<QList<QRect>>("design");
    QTest::addColumn<QList<QSize>>("needed");
    QTest::addColumn<QSize>("designClient");
    QTest::addColumn<QList<QRect>>("placed");
    QTest::addColumn<QSize>("client");

    const QList<QRect> row{{0, 0, 50, 20}, {60, 0, 100, 20}, {170, 0, 20, 20}};
    QTest::newRow("needs within the design change nothing")
        << row << QList<QSize>{{40, 10}, {0, 0}, {20, 20}} << QSize(200, 30) << row << QSize(200, 30);
    // The design's gaps of 10 pixels shrink to 6; the client keeps the smallest design margin.
    QTest::newRow("a wider control pushes its row right, the client grows")
        << row << QList<QSize>{{70, 0}, {0, 0}, {0, 0}} << QSize(200, 30)
        << QList<QRect>{{0, 0, 70, 20}, {76, 0, 100, 20}, {182, 0, 20, 20}} << QSize(212, 30);
    QTest::newRow("a control in the middle pushes only what follows it")
        << row << QList<QSize>{{0, 0}, {105, 0}, {0, 0}} << QSize(200, 30)
        << QList<QRect>{{0, 0, 50, 20}, {60, 0, 105, 20}, {171, 0, 20, 20}} << QSize(201, 30);

    // A label over a list over a button, and a box beside the list.
    const QList<QRect> column{{10, 0, 40, 10}, {10, 15, 100, 20}, {10, 40, 60, 20}, {120, 15, 30, 20}};
    QTest::newRow("a taller label pushes the column down, the box beside stays")
        << column << QList<QSize>{{0, 14}, {0, 0}, {0, 0}, {0, 0}} << QSize(160, 65)
        << QList<QRect>{{10, 0, 40, 14}, {10, 19, 100, 20}, {10, 44, 60, 20}, {120, 15, 30, 20}}
        << QSize(160, 69);
    QTest::newRow("a taller, wider list pushes the button down and the box beside it right")
        << column << QList<QSize>{{0, 0}, {115, 26}, {0, 0}, {0, 0}} << QSize(160, 65)
        << QList<QRect>{{10, 0, 40, 10}, {10, 15, 115, 26}, {10, 46, 60, 20}, {131, 15, 30, 20}}
        << QSize(171, 71);

    // Neither lies right of nor below the other in the design, yet they meet once the first grows.
    QTest::newRow("controls that come to overlap: the later one goes below")
        << QList<QRect>{{0, 0, 50, 20}, {60, 25, 50, 20}} << QList<QSize>{{70, 30}, {0, 0}} << QSize(120, 50)
        << QList<QRect>{{0, 0, 70, 30}, {60, 30, 50, 20}} << QSize(120, 55);

    // A label reaching 3 pixels past the client's left edge, the box it names, and a wide grid
    // below, 8 pixels from the edge: the label's room is from there to its right edge. Text that
    // fits changes nothing; wider text starts at the margin, not at the edge, and grows right,
    // moving the box; the client keeps its size as long as the grid still sets its width.
    const QList<QRect> titleRow{{-3, 14, 68, 19}, {78, 10, 296, 23}, {8, 44, 441, 221}};
    QTest::newRow("a label outside the left edge whose text fits its room")
        << titleRow << QList<QSize>{{57, 0}, {0, 0}, {0, 0}} << QSize(456, 306) << titleRow
        << QSize(456, 306);
    QTest::newRow("a label outside the left edge grows from the margin, pushing its box")
        << titleRow << QList<QSize>{{90, 0}, {0, 0}, {0, 0}} << QSize(456, 306)
        << QList<QRect>{{8, 14, 90, 19}, {104, 10, 296, 23}, {8, 44, 441, 221}} << QSize(456, 306);
    // Wider than the room but narrower than the design (Noto Sans, Cantarell): from the margin,
    // still at its designed size.
    QTest::newRow("a label outside the left edge needing less than its design from the margin")
        << titleRow << QList<QSize>{{62, 0}, {0, 0}, {0, 0}} << QSize(456, 306)
        << QList<QRect>{{8, 14, 68, 19}, {82, 10, 296, 23}, {8, 44, 441, 221}} << QSize(456, 306);
    QTest::newRow("a label outside the top edge grows from the top margin")
        << QList<QRect>{{0, -5, 40, 20}, {0, 30, 40, 20}, {50, 10, 40, 20}}
        << QList<QSize>{{0, 30}, {0, 0}, {0, 0}} << QSize(100, 60)
        << QList<QRect>{{0, 10, 40, 30}, {0, 46, 40, 20}, {50, 10, 40, 20}} << QSize(100, 76);
    QTest::newRow("a label outside the top edge needing less than its design from the margin")
        << QList<QRect>{{0, -5, 40, 20}, {0, 30, 40, 20}, {50, 10, 40, 20}}
        << QList<QSize>{{0, 12}, {0, 0}, {0, 0}} << QSize(100, 60)
        << QList<QRect>{{0, 10, 40, 20}, {0, 36, 40, 20}, {50, 10, 40, 20}} << QSize(100, 66);
}

void tst_FitToFont::fit() {
    QFETCH(QList<QRect>, design);
    QFETCH(QList<QSize>, needed);
    QFETCH(QSize, designClient);
    QFETCH(QList<QRect>, placed);
    QFETCH(QSize, client);
    const FitToFont::Result result =
        FitToFont::fit({design.begin(), design.end()}, {needed.begin(), needed.end()}, designClient);
    QCOMPARE(QList<QRect>(result.controls.begin(), result.controls.end()), placed);
    QCOMPARE(result.client, client);
}

QTEST_APPLESS_MAIN(tst_FitToFont)
#include "tst_FitToFont.moc"
