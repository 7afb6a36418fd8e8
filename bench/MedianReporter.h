#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace zp::bench {

// Google Benchmark's console report, keeping each benchmark's median over its repetitions (or its
// single run) by name and argument ("BM_Name/100000"), for the targets a program checks after.
class MedianReporter final : public benchmark::ConsoleReporter {
public:
    // Runs the benchmarks the command line asks for, reporting here.
    void runAll(int& argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : !medians_.count(name))
                medians_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when the benchmark did not run (a filter left it out).
    double median(const std::string& name) const {
        const auto found = medians_.find(name);
        return found == medians_.end() ? 0.0 : found->second;
    }
    // The first's median over the second's; 0 when either did not run.
    double ratio(const std::string& name, const std::string& to) const {
        return median(name) > 0.0 && median(to) > 0.0 ? median(name) / median(to) : 0.0;
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace zp::bench
