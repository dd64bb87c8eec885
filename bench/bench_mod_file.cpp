// Reading a mod file of many modifications, at 1x, 4x and 16x of 10,000 records (about
// 0.5 MB, 2 MB and 8 MB): the cost should grow as n log n (the records are sorted by title
// at the end), not as n x n. The same for 1,000, 4,000 and 16,000 records that all have one
// title, each repeating the first.
//
// Building a mod file through the API: appending 1,000, 4,000 and 16,000 records, updating each
// of them by name, and appending 250, 1,000 and 4,000 ignore masses to one modification. Each
// costs one record or one line, so the totals grow linearly.
//
// Deleting an eighth of the records by name from files of 4,000 and 16,000 records (and 2,000
// of 16,000): each delete costs one title and the move of the records behind it, not a new
// index of every title.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tests/parser_config/mod_file_shape.h"
#include "chemistry/pv_modfile.h"
#include "chemistry/pv_modification.h"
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

halvorn::pv_modification numbered(int i) {
  halvorn::pv_modification m;
  m.setTitle(("Mod " + std::to_string(i) + " (K)").c_str());
  m.appendModifiedResidue('K', 128.094963 + i * 1e-3, 128.1741 + i * 1e-3);
  return m;
}

void BM_AppendModifications(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  std::vector<halvorn::pv_modification> given;
  for (int i = 0; i < records; ++i) given.push_back(numbered(i));
  for (auto _ : state) {
    halvorn::pv_modfile file;
    for (const auto& m : given) file.appendModification(&m);
    if (file.getNumberOfModifications() != records) state.SkipWithError("append refused");
  }
  state.counters["records"] = records;
}
BENCHMARK(BM_AppendModifications)
    ->ArgName("records")->Arg(1000)->Arg(4000)->Arg(16000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_UpdateModificationsByName(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  halvorn::pv_modfile file;
  std::vector<halvorn::pv_modification> given;
  for (int i = 0; i < records; ++i) {
    given.push_back(numbered(i));
    file.appendModification(&given.back());
  }
  for (auto& m : given) m.setHidden(true);
  for (auto _ : state) {
    for (const auto& m : given) {
      if (!file.updateModificationByName(m.getTitle().c_str(), m)) state.SkipWithError("update refused");
    }
  }
  state.counters["records"] = records;
}
BENCHMARK(BM_UpdateModificationsByName)
    ->ArgName("records")->Arg(1000)->Arg(4000)->Arg(16000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_AppendIgnoreMasses(benchmark::State& state) {
  const int masses = static_cast<int>(state.range(0));
  for (auto _ : state) {
    halvorn::pv_modification m = numbered(0);
    for (int i = 0; i < masses; ++i) m.appendIgnoreMass(100.0 + i * 1e-3, 100.1 + i * 1e-3);
    if (m.getNumberOfIgnoreMasses() != masses) state.SkipWithError("mass refused");
  }
  state.counters["masses"] = masses;
}
BENCHMARK(BM_AppendIgnoreMasses)
    ->ArgName("masses")->Arg(250)->Arg(1000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_DeleteModificationsByName(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int deletes = static_cast<int>(state.range(1));
  const bench_support::TempTextFile text("bench_mod_file", mod_test::manyModifications(records));
  std::vector<std::string> titles;
  for (int n = 1; n <= deletes; ++n) {
    char title[32];
    std::snprintf(title, sizeof title, "Shape %07d (K)", n * (records / deletes));
    titles.push_back(title);
  }
  for (auto _ : state) {
    state.PauseTiming();
    halvorn::pv_modfile file(text.path.c_str(), nullptr, false, nullptr);
    state.ResumeTiming();
    for (const std::string& title : titles) {
      if (!file.deleteModificationByName(title.c_str())) state.SkipWithError("delete refused");
    }
  }
  state.counters["records"] = records;
  state.counters["deletes"] = deletes;
}
BENCHMARK(BM_DeleteModificationsByName)
    ->ArgNames({"records", "deletes"})->Args({4000, 500})->Args({16000, 2000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same records deleted by number, for comparison: the move of the records behind each.
void BM_DeleteModificationsByNumber(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int deletes = static_cast<int>(state.range(1));
  const bench_support::TempTextFile text("bench_mod_file", mod_test::manyModifications(records));
  for (auto _ : state) {
    state.PauseTiming();
    halvorn::pv_modfile file(text.path.c_str(), nullptr, false, nullptr);
    state.ResumeTiming();
    // The records are sorted by title: "Shape n" stands at n - 1, less those deleted before it.
    for (int n = 1; n <= deletes; ++n) {
      if (!file.deleteModificationByNumber(n * (records / deletes) - n)) state.SkipWithError("delete refused");
    }
  }
  state.counters["records"] = records;
  state.counters["deletes"] = deletes;
}
BENCHMARK(BM_DeleteModificationsByNumber)
    ->ArgNames({"records", "deletes"})->Args({4000, 500})->Args({16000, 2000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
