#include "table/Decompression.h"
#include "table/ExpansionBound.h"
#include "table/InputError.h"
#include "tests/table/CompressedFixtures.h"

#include <QScopeGuard>
#include <QTest>
#include <cstdint>
#include <string>

using zp::table::Compression;
using zp::table::Decompression;
using zp::table::ExpansionBound;
using zp::table::InputError;
using zp::test::Packing;

Q_DECLARE_METATYPE(zp::test::Packing)

namespace {

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
const char* const FloorVariable = "ZORVANEPRINT_EXPANSION_FLOOR";

// Bytes no compressor shrinks.
QByteArray noise(qsizetype length) {
    QByteArray bytes(length, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

auto floorSetTo(const QByteArray& value) {
    if (value.isEmpty())
        qunsetenv(FloorVariable);
    else
        qputenv(FloorVariable, value);
    return qScopeGuard([] { qunsetenv(FloorVariable); });
}

} // namespace

class tst_Decompression final : public QObject {
    Q_OBJECT

private slots:
    // 64 times the compressed size, at least 1 GiB; the variable lowers that floor, never raises it.
    void bound_data() {
        QTest::addColumn<QByteArray>("floor");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("empty input: the floor") << QByteArray() << quint64(0) << quint64(GiB);
        QTest::newRow("16 MiB: 64 times is the floor") << QByteArray() << quint64(16 * MiB) << quint64(GiB);
        QTest::newRow("17 MiB: 64 times") << QByteArray() << quint64(17 * MiB) << quint64(1088 * MiB);
        QTest::newRow("floor lowered") << QByteArray("65536") << quint64(0) << quint64(64 * KiB);
        QTest::newRow("floor lowered, 64 times above it")
            << QByteArray("65536") << quint64(10 * KiB) << quint64(640 * KiB);
        QTest::newRow("floor never raised") << QByteArray("4294967296") << quint64(0) << quint64(GiB);
        QTest::newRow("floor not a number") << QByteArray("1k") << quint64(0) << quint64(GiB);
    }
    void bound() {
        QFETCH(QByteArray, floor);
        QFETCH(quint64, size);
        QFETCH(quint64, expected);
        const auto restore = floorSetTo(floor);
        QCOMPARE(quint64(ExpansionBound::of(size)), expected);
    }

    // An input that would expand past its bound or past the free space is refused before what
    // passes is handed on; one within both is handed on whole. The floor is lowered to 64 KiB so
    // that a bomb stays small; a piped input (size unknown) is bounded by the bytes fed so far.
    void expansionBounded_data() {
        QTest::addColumn<Packing>("packing");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("piped");
        QTest::addColumn<quint64>("freeBytes");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QByteArray zeros(8 * qsizetype(MiB), '\0');
        // 48 KiB that stay 48 KiB: a bound of about 3 MiB, past the floor, and more than one
        // output buffer from a piece fed.
        const QByteArray within = noise(48 * qsizetype(KiB)) + QByteArray(2560 * qsizetype(KiB), '\0');
        const QByteArray past = noise(16 * qsizetype(KiB)) + QByteArray(2 * qsizetype(MiB), '\0');
        for (const Packing packing : {Packing::Gzip, Packing::Bzip2, Packing::Xz, Packing::Zstd}) {
            const QString format = zp::test::packingName(packing);
            const auto row = [&](const char* what) { return (format + QLatin1String(", ") + what).toUtf8(); };
            QTest::newRow(row("8 MiB of zeros").constData())
                << packing << zeros << false << quint64(GiB)
                << "refused: its " + format + " data expands past";
            QTest::newRow(row("8 MiB of zeros, piped").constData())
                << packing << zeros << true << quint64(GiB)
                << "refused: its " + format + " data expands past";
            QTest::newRow(row("within 64 times its size").constData())
                << packing << within << false << quint64(GiB) << "";
            QTest::newRow(row("past 64 times its size").constData())
                << packing << past << false << quint64(GiB)
                << "refused: its " + format + " data expands past 1";
            QTest::newRow(row("just fits the bound: the floor").constData())
                << packing << QByteArray(64 * qsizetype(KiB), 'x') << false << quint64(GiB) << "";
            QTest::newRow(row("past the free space").constData())
                << packing << QByteArray(3000, 'x') << false << quint64(2048)
                << "refused: its " + format +
                       " data expands past the 2.0 KiB free in the temporary folder (TMPDIR chooses another)";
            QTest::newRow(row("just fits the free space").constData())
                << packing << QByteArray(3000, 'x') << false << quint64(3000) << "";
        }
    }
    void expansionBounded() {
        QFETCH(Packing, packing);
        QFETCH(QByteArray, text);
        QFETCH(bool, piped);
        QFETCH(quint64, freeBytes);
        QFETCH(QString, refusal);
        const auto restore = floorSetTo("65536");
        const QByteArray bytes = zp::test::packed(packing, text);
        const std::uint64_t most =
            std::min<std::uint64_t>(ExpansionBound::of(std::uint64_t(bytes.size())), freeBytes);
        const QByteArray first = bytes.left(qsizetype(Decompression::SignatureBytes));
        QVERIFY(Decompression::of(std::string_view(first.constData(), std::size_t(first.size()))) !=
                Compression::None);
        QByteArray out;
        Decompression expansion(
            Decompression::of(std::string_view(first.constData(), std::size_t(first.size()))), "in.csv",
            piped ? 0 : std::uint64_t(bytes.size()), freeBytes,
            [&](const char* data, std::size_t length) { out.append(data, qsizetype(length)); });
        QString refused;
        try {
            for (qsizetype at = 0; at < bytes.size(); at += 65536)
                expansion.feed(std::string_view(bytes.constData() + at,
                                                std::size_t(std::min<qsizetype>(65536, bytes.size() - at))));
            expansion.finish();
        } catch (const InputError& e) {
            refused = QString::fromStdString(e.what());
        }
        QVERIFY2(std::uint64_t(out.size()) <= most, qPrintable(QString::number(out.size())));
        if (refusal.isEmpty()) {
            QCOMPARE(refused, QString());
            QVERIFY(out == text);
        } else {
            QVERIFY2(refused.startsWith(QStringLiteral("in.csv: ") + refusal), qPrintable(refused));
        }
    }

    // A zstd frame that asks for a window past what the library gives by default (zstd --long,
    // its size unknown when written) is told as such, with the way out, not as damage.
    void zstdWindowTooLarge() {
        ZSTD_CCtx* c = ZSTD_createCCtx();
        const auto freeContext = qScopeGuard([c] { ZSTD_freeCCtx(c); });
        ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, 30);
        ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1);
        const QByteArray text("a,b\n1,2\n");
        QByteArray bytes(4096, '\0');
        ZSTD_inBuffer in{text.constData(), std::size_t(text.size()), 0};
        ZSTD_outBuffer out{bytes.data(), std::size_t(bytes.size()), 0};
        // Fed, then ended: the size is not known when the frame's header is written.
        QVERIFY(!ZSTD_isError(ZSTD_compressStream2(c, &out, &in, ZSTD_e_continue)));
        ZSTD_inBuffer none{nullptr, 0, 0};
        QCOMPARE(ZSTD_compressStream2(c, &out, &none, ZSTD_e_end), std::size_t(0));
        bytes.resize(qsizetype(out.pos));
        Decompression expansion(Compression::Zstd, "long.zst", std::uint64_t(bytes.size()), GiB,
                                [](const char*, std::size_t) {});
        try {
            expansion.feed(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            expansion.finish();
            QFAIL("accepted");
        } catch (const InputError& e) {
            QVERIFY2(QString::fromStdString(e.what()).startsWith(
                         QStringLiteral("long.zst: the zstd data needs a window of more than 128 MiB")),
                     e.what());
        }
    }
};

QTEST_GUILESS_MAIN(tst_Decompression)
#include "tst_Decompression.moc"
