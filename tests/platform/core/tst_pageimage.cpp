#include "platform/core/ErrorNumbers.h"
#include "platform/core/PageImage.h"
#include "platform/core/PageRecord.h"
#include "tests/support/FailureNumber.h"

#include <QTest>
#include <functional>

using namespace zp;

using Change = std::function<void(PageRecord&)>;
Q_DECLARE_METATYPE(Change)

namespace {

std::shared_ptr<const PageImage> pixels(std::uint32_t first) {
    return PageImage::make(2, 1, {first, 0xFF000000u});
}

} // namespace

// An image is its size and pixels: made only whole, the same content hashing and comparing alike
// from any buffer, so that records (and outputs, which write each image once) find it again.
class tst_PageImage final : public QObject {
    Q_OBJECT

private slots:
    void madeOnlyWhole_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("made");
        QTest::newRow("two by three, six pixels") << 2 << 3 << 6 << true;
        QTest::newRow("a pixel short") << 2 << 3 << 5 << false;
        QTest::newRow("no width") << 0 << 3 << 0 << false;
        QTest::newRow("a negative side") << -2 << -3 << 6 << false;
    }
    void madeOnlyWhole() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, count);
        QFETCH(bool, made);
        const auto make = [&] {
            PageImage::make(width, height, std::vector<std::uint32_t>(std::size_t(count)));
        };
        QCOMPARE(test::failureNumber(make), made ? 0 : std::int32_t(ErrorNumber::ArgumentNotOptional));
    }

    // A record compares its images by box and pixels, not by which buffer holds them.
    void recordsWithImagesCompareByWhatTheyDraw_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("the same pixels in another buffer") << Change([](PageRecord& r) {
            r.image({1, 2, 3, 4}, pixels(0xFFFFFFFFu));
        }) << true;
        QTest::newRow("another box") << Change([](PageRecord& r) {
            r.image({1, 2, 3, 5}, pixels(0xFFFFFFFFu));
        }) << false;
        QTest::newRow("another pixel") << Change([](PageRecord& r) {
            r.image({1, 2, 3, 4}, pixels(0x80FFFFFFu));
        }) << false;
        QTest::newRow("a line instead")
            << Change([](PageRecord& r) { r.line(1, 2, 3, 4, 1, Colour()); }) << false;
    }
    void recordsWithImagesCompareByWhatTheyDraw() {
        QFETCH(Change, change);
        QFETCH(bool, same);
        PageRecord a, b;
        a.image({1, 2, 3, 4}, pixels(0xFFFFFFFFu));
        change(b);
        QCOMPARE(a == b, same);
        QCOMPARE(pixels(0xFFFFFFFFu)->hash() == pixels(0xFFFFFFFFu)->hash(), true);
        QVERIFY(pixels(0xFFFFFFFFu)->opaque() && !pixels(0x80FFFFFFu)->opaque());
        QCOMPARE(test::failureNumber([&] { a.image({}, nullptr); }),
                 std::int32_t(ErrorNumber::ArgumentNotOptional));
    }
};

QTEST_GUILESS_MAIN(tst_PageImage)
#include "tst_pageimage.moc"
