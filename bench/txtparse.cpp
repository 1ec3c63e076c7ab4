// Our text-definition reader against libinih on the same generated file of
// about 5 MB: reading it and looking up every key of every group, against
// inih's one pass that hands every key to a callback.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/TxtParse.h"

namespace {

// Shared by the writer and the lookup loop, so that every key written is also looked up.
enum { KEYS_PER_GROUP = 12 };

std::string benchFile;
size_t benchBytes = 0;
int benchGroups = 0;

// A non-empty benchFile means the file exists already; both benchmarks, and repeated calls of
// either, then read the same one.
void MakeFile() {
  if (!benchFile.empty()) return;
  char tmpl[] = "/tmp/tovak_bench_txt_XXXXXX";
  int fd = mkstemp(tmpl);
  FILE *f = fdopen(fd, "w");
  std::string text;
  text.reserve(5u << 20);
  char line[256];
  // The size is tested only between groups, so the last group is complete and the file ends
  // slightly above 5 MiB.
  for (int g = 0; text.size() < (5u << 20); g++) {
    snprintf(line, sizeof line, "; group %d\n[Group %d]\n", g, g);
    text += line;
    for (int k = 0; k < KEYS_PER_GROUP; k++) {
      // For g = 7 and k = 3 the line is "key03 = 7, 3, 21.5   ; comment for key 3".
      snprintf(line, sizeof line, "key%02d = %d, %d, %d.5   ; comment for key %d\n", k, g, k, g * k, k);
      text += line;
    }
    text += "\n";
    benchGroups = g + 1;
  }
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  benchFile = tmpl;
  benchBytes = text.size();
}

void BM_TxtParseReadAndLookUp(benchmark::State &state) {
  MakeFile();
  // The names are formatted before the timed loop, so that only reading and lookups are measured.
  char keys[KEYS_PER_GROUP][8];
  for (int k = 0; k < KEYS_PER_GROUP; k++) snprintf(keys[k], sizeof keys[k], "key%02d", k);
  for (auto _ : state) {
    // Opening and closing belong to the measured work, as ini_parse also opens and reads the file
    // on each pass.
    TxtParseFile *f = TxtParseOpen(benchFile.c_str());
    long sum = 0;
    while (TxtParseNextGroup(f))
      for (int k = 0; k < KEYS_PER_GROUP; k++) sum += TxtParseGetValue(f, keys[k])[0];
    benchmark::DoNotOptimize(sum);
    TxtParseClose(f);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)benchBytes);
}

int InihHandler(void *user, const char *section, const char *name, const char *value) {
  (void)section;
  (void)name;
  *(long *)user += value[0];
  // inih treats a zero return as an error, so 1 reports the key as handled.
  return 1;
}

void BM_InihParse(benchmark::State &state) {
  MakeFile();
  for (auto _ : state) {
    long sum = 0;
    ini_parse(benchFile.c_str(), InihHandler, &sum);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)benchBytes);
}

BENCHMARK(BM_TxtParseReadAndLookUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InihParse)->Unit(benchmark::kMillisecond);

// Prints the runs as usual, then the two throughputs and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Both benchmarks report in milliseconds, so dividing by 1e3 gives the seconds that the MB/s
  // figures need.
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (r.iterations > 0) seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e3;  // ms
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = reporter.seconds["BM_TxtParseReadAndLookUp"], inih = reporter.seconds["BM_InihParse"];
  if (ours > 0 && inih > 0) {
    double mb = benchBytes / 1048576.0;
    printf("file: %.2f MB, %d groups of %d keys\n", mb, benchGroups, KEYS_PER_GROUP);
    printf("TxtParseRead + every lookup: %.1f MB/s\n", mb / ours);
    printf("libinih ini_parse:           %.1f MB/s\n", mb / inih);
    // Both read the same bytes, so the throughput ratio is the inverse of the time ratio: 20 ms
    // for ours against 30 ms for inih gives 1.50, and above 1 ours is faster.
    printf("ratio (ours / inih throughput): %.2f\n", inih / ours);
  }
  // The name is empty when a filter ran neither benchmark, and then there is no file to remove.
  if (!benchFile.empty()) unlink(benchFile.c_str());
  benchmark::Shutdown();
  return 0;
}
