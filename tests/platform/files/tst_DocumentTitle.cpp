#include "platform/files/DocumentTitle.h"

#include <QTest>

using zp::DocumentTitle;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

class tst_DocumentTitle final : public QObject {
    Q_OBJECT

private slots:
    // Each hostile title against all three names, so no use can drift from the others.
    void threeNames_data() {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("jobName"); // also the PDF's Title entry

        QTest::newRow("plain") << QByteArray("Quarterly report") << u("Quarterly report")
                               << u("Quarterly report");
        QTest::newRow("empty") << QByteArray() << u("ZorvanePrint report") << u("ZorvanePrint report");
        QTest::newRow("blanks only") << QByteArray("   ") << u("ZorvanePrint report")
                                     << u("ZorvanePrint report");
        QTest::newRow("parent folders") << QByteArray("../../x") << u("___.._x") << u("../../x");
        QTest::newRow("dot dot") << QByteArray("..") << u("ZorvanePrint report") << u("..");
        QTest::newRow("hidden file") << QByteArray(".profile") << u("_profile") << u(".profile");
        QTest::newRow("reserved characters")
            << QByteArray("C:\\a*b?\"<>|") << u("C__a_b_____") << u("C:\\a*b?\"<>|");
        QTest::newRow("control characters") << QByteArray("a\nb\tc\x01") << u("a_b_c_") << u("a b c");
        QTest::newRow("line separator") << QByteArray("a\u2028b") << u("a_b") << u("a b");
        QTest::newRow("other format character") << QByteArray("a\u200Bb") << u("a_b") << u("a\u200Bb");
        QTest::newRow("invalid UTF-8") << QByteArray("a\xFF") << u("a\uFFFD") << u("a\uFFFD");
        QTest::newRow("right-to-left override")
            << QByteArray("invoice\u202Efdp.exe") << u("invoicefdp.exe") << u("invoicefdp.exe");
        QTest::newRow("every bidi control")
            << QByteArray(
                   "a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u202Ei\u2066j\u2067k\u2068l\u2069m")
            << u("abcdefghijklm") << u("abcdefghijklm");
        QTest::newRow("bidi controls around a dot")
            << QByteArray("\u202E.\u2066hidden\u2069.\u202C") << u("_hidden") << u(".hidden.");
        QTest::newRow("bidi controls only")
            << QByteArray("\u200F\u202E\u2069") << u("ZorvanePrint report") << u("ZorvanePrint report");
        QTest::newRow("right-to-left text with marks")
            << QByteArray("\u05D3\u05D5\u05D7 \u200F2026\u200F") << u("\u05D3\u05D5\u05D7 2026")
            << u("\u05D3\u05D5\u05D7 2026");
        QTest::newRow("long") << QByteArray(300, 'x') << QString(200, QLatin1Char('x'))
                              << QString(200, QLatin1Char('x'));
        QTest::newRow("long, multibyte") << QString(150, QChar(0x00E9)).toUtf8()
                                         << QString(100, QChar(0x00E9)) << QString(100, QChar(0x00E9));
        // 199 bytes, then a letter with a mark: the whole character goes, not half of it.
        QTest::newRow("cut between characters")
            << (QByteArray(199, 'x') + "e\u0301") << QString(199, QLatin1Char('x'))
            << QString(199, QLatin1Char('x'));
        // Bidi controls count for nothing against the bound.
        QTest::newRow("long, with bidi controls")
            << (QByteArray(200, 'x') + "\u202E") << QString(200, QLatin1Char('x'))
            << QString(200, QLatin1Char('x'));
        QTest::newRow("cut ends on a dot") << (QByteArray(199, 'x') + ".yy") << QString(199, QLatin1Char('x'))
                                           << QString(199, QLatin1Char('x')) + ".";
    }

    void threeNames() {
        QFETCH(QByteArray, title);
        QFETCH(QString, fileName);
        QFETCH(QString, jobName);
        const DocumentTitle t(std::string_view(title.constData(), std::size_t(title.size())));
        QCOMPARE(t.fileBaseName(), fileName);
        QCOMPARE(QString::fromStdString(t.jobName()), jobName);
        QCOMPARE(t.metadataTitle(), jobName);
        QVERIFY(t.fileBaseName().toUtf8().size() <= DocumentTitle::MaxBytes);
        QVERIFY(t.jobName().size() <= std::size_t(DocumentTitle::MaxBytes));
    }
};

QTEST_APPLESS_MAIN(tst_DocumentTitle)
#include "tst_DocumentTitle.moc"
