// Opening a large search results file: construction (reading and indexing) and a pass that
// reads every query's "Ions1" from disk, each beside `cat FILE > /dev/null` on the same file.
// The file (100,000 queries, over 200 MB) is generated once per run by the tests' generator.
// A second file of the same size holds ten ranked matches per query with their proteins: the
// peptide summary built on it (grouping proteins) is timed beside opening that file, and the
// ratio of the two is printed, both in elapsed and in process CPU time (steadier on a loaded
// machine). HALVORN_BENCH_RANKED_FILE names an already generated ranked file to use instead.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "results/pv_parvexresfile.h"
#include "results/pv_peptidesummary.h"

extern char** environ;

namespace {

int run(const std::vector<std::string>& args, const char* output) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The generated file, made on first use and removed when the program ends.
struct LargeFile {
  std::string folder;
  std::string path;
  int64_t size = 0;
  bool keep = false;  // a file given by the caller, not removed

  LargeFile() = default;
  LargeFile(LargeFile&&) = default;
  explicit LargeFile(const std::vector<std::string>& options) {
    char name[] = "/tmp/bench_results_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    folder = name;
    path = folder + "/F1.dat";
    const std::string generator = std::string(HALVORN_SOURCE_DIR) + "/tests/results/make_results_file.py";
    std::vector<std::string> command = {"/usr/bin/python3", generator, path, "--queries", "100000"};
    command.insert(command.end(), options.begin(), options.end());
    if (run(command, "/dev/null") != 0) return;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) size = status.st_size;
  }
  ~LargeFile() {
    if (keep) return;
    if (!path.empty()) unlink(path.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
  }
};

const LargeFile& largeFile() {
  static LargeFile file({"--peaks", "120"});
  return file;
}

const LargeFile& rankedFile() {
  static const LargeFile file = [] {
    const char* given = std::getenv("HALVORN_BENCH_RANKED_FILE");
    if (given == nullptr || *given == '\0') return LargeFile({"--peaks", "80", "--ranks", "10", "--proteins", "20000"});
    LargeFile existing;
    existing.path = given;
    struct stat status {};
    if (stat(given, &status) == 0) existing.size = status.st_size;
    existing.keep = true;
    return existing;
  }();
  return file;
}

double cpuSeconds() {
  timespec now {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opening the ranked file, then building its peptide summary; the summary's time is also
// reported as a ratio to the opening time.
void BM_PeptideSummary(benchmark::State& state) {
  const LargeFile& file = rankedFile();
  if (file.size == 0) return state.SkipWithError("the file could not be generated");
  double opening = 0;
  double summary = 0;
  double openingCpu = 0;
  double summaryCpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = cpuSeconds();
    halvorn::pv_parvexresfile results(file.path.c_str(), 0, nullptr);
    opening += secondsSince(start);
    const double builtCpu = cpuSeconds();
    openingCpu += builtCpu - startCpu;
    const auto built = std::chrono::steady_clock::now();
    halvorn::pv_peptidesummary peptides(results, halvorn::pv_parvexresults::FLAG_GROUP_PROTEINS, 0.05, 50, nullptr,
                                        0, 0, nullptr);
    summary += secondsSince(built);
    summaryCpu += cpuSeconds() - builtCpu;
    benchmark::DoNotOptimize(peptides.getNumberOfHits());
  }
  state.counters["opening_ms"] = 1000 * opening / static_cast<double>(state.iterations());
  state.counters["summary_ms"] = 1000 * summary / static_cast<double>(state.iterations());
  state.counters["summary_to_opening"] = summary / opening;
  state.counters["summary_to_opening_cpu"] = summaryCpu / openingCpu;
  state.SetBytesProcessed(state.iterations() * file.size);
}
BENCHMARK(BM_PeptideSummary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Construction(benchmark::State& state) {
  const LargeFile& file = largeFile();
  if (file.size == 0) return state.SkipWithError("the file could not be generated");
  for (auto _ : state) {
    halvorn::pv_parvexresfile results(file.path.c_str(), 0, nullptr);
    benchmark::DoNotOptimize(results.getNumQueries());
  }
  state.SetBytesProcessed(state.iterations() * file.size);
}
BENCHMARK(BM_Construction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_ConstructionAndEveryIons1(benchmark::State& state) {
  const LargeFile& file = largeFile();
  if (file.size == 0) return state.SkipWithError("the file could not be generated");
  for (auto _ : state) {
    halvorn::pv_parvexresfile results(file.path.c_str(), 0, nullptr);
    std::size_t total = 0;
    for (int q = 1; q <= results.getNumQueries(); ++q) total += results.getQuerySectionValueStr(q, "Ions1").size();
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * file.size);
}
BENCHMARK(BM_ConstructionAndEveryIons1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_CatToDevNull(benchmark::State& state) {
  const LargeFile& file = largeFile();
  if (file.size == 0) return state.SkipWithError("the file could not be generated");
  for (auto _ : state) run({"/bin/cat", file.path}, "/dev/null");
  state.SetBytesProcessed(state.iterations() * file.size);
}
BENCHMARK(BM_CatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace
