// Shared by the benchmark programs: each case's time per call is kept from
// this run, so the ratios printed after it come from the same run's times.
// Judged in the RelWithDebInfo (-O2) build that scripts/run makes.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// With --benchmark_repetitions the fastest repetition of a case counts, the
// one least disturbed by other work on the machine.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nsPerCall;  // by case name
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0) continue;
      const double ns = r.real_accumulated_time * 1e9 / (double)r.iterations;
      auto it = nsPerCall.find(r.run_name.function_name);
      if (it == nsPerCall.end() || ns < it->second) nsPerCall[r.run_name.function_name] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Time per call of a case, 0 when it did not run.
  double Ns(const std::string &name) const {
    auto it = nsPerCall.find(name);
    return it == nsPerCall.end() ? 0 : it->second;
  }
};

// Runs the registered benchmarks, then print(reporter).
template <class Print>
int BenchRunWithRatios(int argc, char **argv, Print print) {
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  print(rep);
  benchmark::Shutdown();
  return 0;
}
