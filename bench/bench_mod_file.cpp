// Reading a mod file of many modifications, at 1x, 4x and 16x of 10,000 records (about
// 0.5 MB, 2 MB and 8 MB): the cost should grow as n log n (the records are sorted by title
// at the end), not as n x n. The same for 1,000, 4,000 and 16,000 records that all have one
// title, each repeating the first.

#include <benchmark/benchmark.h>

#include <string>

#include "../tests/parser_config/mod_file_shape.h"
#include "chemistry/pv_modfile.h"
#include "temp_text_file.h"

namespace {

constexpr int kBaseRecords = 10000;

void BM_ReadModFile(benchmark::State& state) {
  const int records = kBaseRecords * static_cast<int>(state.range(0));
  const bench_support::TempTextFile file("bench_mod_file", mod_test::manyModifications(records));
  for (auto _ : state) {
    halvorn::pv_modfile modFile(file.path.c_str(), nullptr, false, nullptr);
    if (modFile.getNumberOfModifications() != records || !modFile.isValid()) state.SkipWithError("read failed");
  }
  state.counters["records"] = records;
  state.counters["file_KB"] = file.bytes / 1024.0;
}
BENCHMARK(BM_ReadModFile)->ArgName("x")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReadModFileOfOneTitle(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const bench_support::TempTextFile file("bench_mod_file", mod_test::oneTitleModifications(records));
  int errors = 0;
  for (auto _ : state) {
    halvorn::pv_modfile modFile(file.path.c_str(), nullptr, false, nullptr);
    if (modFile.getNumberOfModifications() != records) state.SkipWithError("read failed");
    const halvorn::pv_errs& errs = *modFile.getErrorHandler();
    errors = 0;
    for (int n = 1; n <= errs.getNumberOfErrors(); ++n) errors += 1 + errs.getErrorRepeats(n);
  }
  state.counters["records"] = records;
  state.counters["errors"] = errors;
}
BENCHMARK(BM_ReadModFileOfOneTitle)
    ->ArgName("records")->Arg(1000)->Arg(4000)->Arg(16000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
