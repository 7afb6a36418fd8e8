// The threads that draw and compress a report's pages: every job runs once, its failure stays
// with it, and threads start as jobs wait for them, never more than allowed.

#include "platform/core/JobThreads.h"
#include "platform/core/ThreadTestSeam.h"
#include "tests/support/Watchdog.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using zp::JobThreads;

namespace {

struct Square {
    int in = 0;
    int out = 0;
    std::thread::id ranOn;
};

// Counts the runners made; each squares its job, and refuses 13.
struct Counting {
    std::atomic<int> made{0};
    JobThreads<Square>::Runner make() {
        ++made;
        return [](Square& job) {
            if (job.in == 13)
                throw std::runtime_error("thirteen");
            job.out = job.in * job.in;
            job.ranOn = std::this_thread::get_id();
        };
    }
};

using Threads = JobThreads<Square>;

// Threads that are never woken leave a wait without end: each check that waits ends in seconds.
constexpr std::chrono::seconds WaitLimit{10};
zp::test::Watchdog bounded(const char* check) {
    return zp::test::Watchdog(WaitLimit, zp::test::Watchdog::endingTheTest(check));
}

// Thread starts refused after the given number, for one check.
struct RefusedStarts {
    explicit RefusedStarts(int allowed) { zp::test_seam::refuseThreadStartsAfter(allowed); }
    ~RefusedStarts() { zp::test_seam::refuseThreadStartsAfter(-1); }
};

} // namespace

class tst_JobThreads final : public QObject {
    Q_OBJECT

private slots:
    void everyJobOnceAndItsFailureApart_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("start"); // Threads::Start
        QTest::newRow("where submitted") << 0 << int(Threads::Start::AsJobsCome);
        QTest::newRow("one thread") << 1 << int(Threads::Start::AllNow);
        QTest::newRow("four, all at once") << 4 << int(Threads::Start::AllNow);
        QTest::newRow("four, as jobs come") << 4 << int(Threads::Start::AsJobsCome);
    }
    void everyJobOnceAndItsFailureApart() {
        QFETCH(int, threads);
        QFETCH(int, start);
        const zp::test::Watchdog watchdog = bounded(QTest::currentDataTag());
        Counting runners;
        Threads pool(threads, Threads::Start(start), [&] { return runners.make(); });
        std::vector<Threads::Handle> jobs;
        for (int i = 1; i <= 200; ++i)
            jobs.push_back(pool.submit(Square{i, 0, {}}));
        std::set<std::thread::id> ranOn;
        for (int i = 1; i <= 200; ++i) {
            const Threads::Entry& entry = *jobs[std::size_t(i - 1)];
            pool.wait(entry);
            QVERIFY(pool.done(entry));
            QCOMPARE(bool(entry.error), i == 13);
            QCOMPARE(entry.job.out, i == 13 ? 0 : i * i);
            if (i != 13)
                ranOn.insert(entry.job.ranOn);
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(jobs[12]->error));
        QVERIFY(runners.made <= std::max(threads, 1));
        QCOMPARE(ranOn.contains(std::this_thread::get_id()), threads == 0);
        if (start == int(Threads::Start::AllNow))
            QCOMPARE(runners.made.load(), threads);
    }

    // One job at a time, waited for before the next, never needs a second thread.
    void oneThreadForOneJobAtATime() {
        const zp::test::Watchdog watchdog = bounded("one thread for one job at a time");
        Counting runners;
        Threads pool(8, Threads::Start::AsJobsCome, [&] { return runners.make(); });
        QCOMPARE(runners.made.load(), 0);
        std::set<std::thread::id> ranOn;
        for (int i = 0; i < 50; ++i) {
            const Threads::Handle job = pool.submit(Square{100 + i, 0, {}});
            pool.wait(*job);
            QCOMPARE(job->job.out, (100 + i) * (100 + i));
            ranOn.insert(job->job.ranOn);
        }
        QCOMPARE(runners.made.load(), 1);
        QCOMPARE(ranOn.size(), std::size_t{1});
        QVERIFY(!ranOn.contains(std::this_thread::get_id()));
    }

    // More jobs queued than threads awake start another thread: of three jobs handed over at
    // once, two run at the same time, whatever the threads take when.
    void aQueueLongerThanTheThreadsAwakeStartsAnother() {
        const zp::test::Watchdog watchdog = bounded("a queue longer than the threads awake starts another");
        std::atomic<int> started{0};
        Threads pool(4, Threads::Start::AsJobsCome, [&] {
            return Threads::Runner([&](Square& job) {
                ++started;
                // Held until a second job has started (or given up on, failing).
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (started.load() < 2 && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();
                job.out = started.load() >= 2 ? 1 : 0;
            });
        });
        std::vector<Threads::Handle> jobs;
        for (int i = 0; i < 3; ++i)
            jobs.push_back(pool.submit(Square{i, 0, {}}));
        for (const auto& job : jobs) {
            pool.wait(*job);
            QCOMPARE(job->job.out, 1);
        }
    }

    // Threads the system will not start (a limit on the process's threads) leave the jobs to the
    // threads that did start, down to the submitting thread alone; every job still runs once.
    void refusedStartsLeaveTheJobsToThoseStarted_data() {
        QTest::addColumn<int>("start"); // Threads::Start
        QTest::addColumn<int>("allowed");
        QTest::newRow("all at once, none start") << int(Threads::Start::AllNow) << 0;
        QTest::newRow("all at once, two start") << int(Threads::Start::AllNow) << 2;
        QTest::newRow("as jobs come, none start") << int(Threads::Start::AsJobsCome) << 0;
        QTest::newRow("as jobs come, one starts") << int(Threads::Start::AsJobsCome) << 1;
    }
    void refusedStartsLeaveTheJobsToThoseStarted() {
        QFETCH(int, start);
        QFETCH(int, allowed);
        const zp::test::Watchdog watchdog = bounded(QTest::currentDataTag());
        const RefusedStarts refused(allowed);
        Counting runners;
        // Each job waits a little, so that jobs queue up and more threads are asked for.
        Threads pool(4, Threads::Start(start), [&] {
            Threads::Runner square = runners.make();
            return Threads::Runner([square](Square& job) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                square(job);
            });
        });
        QCOMPARE(pool.threads(),
                 start == int(Threads::Start::AllNow) ? std::size_t(allowed) : std::size_t(4));
        std::vector<Threads::Handle> jobs;
        for (int i = 1; i <= 40; ++i)
            jobs.push_back(pool.submit(Square{i, 0, {}}));
        std::set<std::thread::id> ranOn;
        for (int i = 1; i <= 40; ++i) {
            const Threads::Entry& entry = *jobs[std::size_t(i - 1)];
            pool.wait(entry);
            QCOMPARE(bool(entry.error), i == 13);
            QCOMPARE(entry.job.out, i == 13 ? 0 : i * i);
            if (i != 13)
                ranOn.insert(entry.job.ranOn);
        }
        QCOMPARE(pool.threads(), std::size_t(allowed));
        QCOMPARE(ranOn.contains(std::this_thread::get_id()), allowed == 0);
        QCOMPARE(ranOn.size(), std::size_t(std::max(allowed, 1)));
    }

    // A process whose address space is nearly used up starts no thread it would not hold.
    void addressSpaceBoundsTheThreads_data() {
        QTest::addColumn<double>("limitMiB");
        QTest::addColumn<double>("mappedMiB");
        QTest::addColumn<double>("beforeMiB"); // mapped when the threads running started
        QTest::addColumn<int>("running");
        QTest::addColumn<bool>("fits");
        QTest::newRow("plenty") << 16384.0 << 300.0 << 300.0 << 14 << true;
        QTest::newRow("one core's worth") << 400.0 << 300.0 << 300.0 << 0 << false;
        QTest::newRow("room for one") << 500.0 << 300.0 << 300.0 << 0 << true;
        QTest::newRow("room for one, one running that reserved nothing yet")
            << 500.0 << 300.0 << 300.0 << 1 << false;
        QTest::newRow("room for two, one running that reserved its own")
            << 600.0 << 370.0 << 300.0 << 1 << true;
        QTest::newRow("room for two, one running that reserved more")
            << 600.0 << 500.0 << 300.0 << 1 << false;
        QTest::newRow("mapped past the limit") << 600.0 << 700.0 << 700.0 << 0 << false;
        constexpr double MiB = 1024.0 * 1024.0;
        const double exactly =
            300.0 + double(zp::JobThread::PerThreadBytes + zp::JobThread::ReservedBytes) / MiB;
        QTest::newRow("room for exactly one") << exactly << 300.0 << 300.0 << 0 << true;
        QTest::newRow("a byte short of room for one") << exactly - 1.0 / MiB << 300.0 << 300.0 << 0 << false;
    }
    void addressSpaceBoundsTheThreads() {
        QFETCH(double, limitMiB);
        QFETCH(double, mappedMiB);
        QFETCH(double, beforeMiB);
        QFETCH(int, running);
        QFETCH(bool, fits);
        constexpr double MiB = 1024.0 * 1024.0;
        const auto bytes = [&](double mib) { return (unsigned long long)(mib * MiB); };
        QCOMPARE(
            zp::JobThread::fitsAddressSpace(bytes(limitMiB), bytes(mappedMiB), bytes(beforeMiB), running),
            fits);
    }

    // A runner that cannot be made fails the construction when all threads start at once.
    void runnerFailureFailsTheStart() {
        int made = 0;
        const auto make = [&]() -> Threads::Runner {
            if (++made == 3)
                throw std::runtime_error("no worker");
            return [](Square&) {};
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Threads(4, Threads::Start::AllNow, make));
        QCOMPARE(made, 3);
    }
};

QTEST_GUILESS_MAIN(tst_JobThreads)
#include "tst_jobthreads.moc"
