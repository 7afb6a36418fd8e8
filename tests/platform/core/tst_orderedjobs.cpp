// The one bounded in-order pipeline of the pages: jobs come back in the order given, no more are
// held than the bound, and a failure stops the taking at its turn.

#include "platform/core/OrderedJobs.h"
#include "tests/support/Watchdog.h"

#include <QTest>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using zp::OrderedJobs;

namespace {

struct Job {
    int number = 0;
    int result = 0;
};
using Jobs = OrderedJobs<Job>;

// Each job takes a little while, so that a taker that did not wait would run ahead of them;
// job 13 fails.
Jobs::Threads::Runner slowRunner() {
    return [](Job& job) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (job.number == 13)
            throw std::runtime_error("thirteen");
        job.result = job.number * 10;
    };
}

} // namespace

class tst_orderedjobs final : public QObject {
    Q_OBJECT

private slots:
    void takenInOrderWithinTheBound_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("perThread");
        QTest::newRow("jobs run where they are given") << 0 << 1;
        QTest::newRow("one thread, two a thread") << 1 << 2;
        QTest::newRow("four threads, one a thread") << 4 << 1;
    }
    void takenInOrderWithinTheBound() {
        QFETCH(int, threads);
        QFETCH(int, perThread);
        const zp::test::Watchdog watchdog(std::chrono::seconds(20),
                                          zp::test::Watchdog::endingTheTest(QTest::currentDataTag()));
        Jobs jobs(threads, Jobs::Threads::Start::AsJobsCome, slowRunner, std::size_t(perThread));
        std::vector<int> taken;
        const auto take = [&](Job& job) { taken.push_back(job.result); };
        const std::size_t room = std::size_t(perThread) * std::max<std::size_t>(1, jobs.threads());
        for (int n = 0; n < 12; ++n) {
            jobs.submit(Job{n, 0}, take);
            // Held: given and not yet taken.
            QVERIFY2(std::size_t(n + 1) - taken.size() <= room, qPrintable(QString::number(n)));
        }
        jobs.drain(take);
        std::vector<int> expected;
        for (int n = 0; n < 12; ++n)
            expected.push_back(n * 10);
        QCOMPARE(taken, expected);
    }

    // A failed job is told at its turn, after every job before it was taken and before any after.
    void aFailureStopsTheTakingAtItsTurn() {
        const zp::test::Watchdog watchdog(std::chrono::seconds(20),
                                          zp::test::Watchdog::endingTheTest("failure"));
        Jobs jobs(3, Jobs::Threads::Start::AsJobsCome, slowRunner, 2);
        std::vector<int> taken;
        const auto take = [&](Job& job) { taken.push_back(job.number); };
        bool failed = false;
        try {
            for (int n = 0; n < 20; ++n)
                jobs.submit(Job{n, 0}, take);
            jobs.drain(take);
        } catch (const std::runtime_error& e) {
            failed = std::string(e.what()) == "thirteen";
        }
        QVERIFY(failed);
        std::vector<int> expected;
        for (int n = 0; n < 13; ++n)
            expected.push_back(n);
        QCOMPARE(taken, expected);
    }
};

QTEST_GUILESS_MAIN(tst_orderedjobs)
#include "tst_orderedjobs.moc"
