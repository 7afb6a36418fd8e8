#include "platform/core/BusyPointer.h"
#include "platform/core/Screen.h"

#include <QTest>
#include <stdexcept>
#include <vector>

using namespace zp;

namespace {

class PointerLog final : public Screen {
public:
    void setMousePointer(MousePointer pointer) override {
        settings.push_back(pointer);
        if (pointer == MousePointer::Default && failRestore)
            throw std::runtime_error("the pointer cannot be set");
    }
    float twipsPerPixelX() override { return 15; }
    float twipsPerPixelY() override { return 15; }

    std::vector<MousePointer> settings;
    bool failRestore = false;
};

} // namespace

class tst_BusyPointer final : public QObject {
    Q_OBJECT

private slots:
    void busyForItsLifetime() {
        PointerLog screen;
        {
            const BusyPointer busy(screen);
            QCOMPARE(screen.settings, std::vector<MousePointer>{MousePointer::Busy});
        }
        QCOMPARE(screen.settings, (std::vector<MousePointer>{MousePointer::Busy, MousePointer::Default}));
    }

    // Settings do not stack: an inner guard must not end the outer busy time.
    void leavesAnOuterBusyTimeAlone() {
        PointerLog screen;
        { const BusyPointer busy(screen, BusyPointer::Already::Busy); }
        QVERIFY(screen.settings.empty());
    }

    // The guard ends in destructors and unwinding: a screen that fails to restore must not escape.
    void aFailedRestoreStaysInside() {
        PointerLog screen;
        screen.failRestore = true;
        { const BusyPointer busy(screen); }
        QCOMPARE(screen.settings, (std::vector<MousePointer>{MousePointer::Busy, MousePointer::Default}));
    }
};

QTEST_APPLESS_MAIN(tst_BusyPointer)
#include "tst_busypointer.moc"
