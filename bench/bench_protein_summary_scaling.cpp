// Protein-summary time against the number of hits: 5,000 queries and 2,000 to 16,000 hits of
// three match lines each (hitsWithMatches). One benchmark builds the summary from the read
// file (which marks each listed peptide bold or with a check box); the other then asks, as a
// report does, for the protein list of every peptide each hit lists. Both should grow with
// what the file holds, not with hits x hits.

#include <benchmark/benchmark.h>

#include <string>

#include "../tests/results/hits_shape.h"
#include "results/pv_parvexresfile.h"
#include "results/pv_proteinsummary.h"
#include "temp_text_file.h"

namespace {

using halvorn::pv_parvexresfile;
using halvorn::pv_protein;
using halvorn::pv_proteinsummary;

constexpr int kQueries = 5000;
constexpr int kMatchesPerHit = 3;

void BM_ProteinSummaryOfManyHits(benchmark::State& state) {
  const int hits = static_cast<int>(state.range(0));
  const bench_support::TempTextFile text("bench_protein_summary_scaling",
                                         results_test::hitsWithMatches(hits, kQueries, kMatchesPerHit));
  pv_parvexresfile file(text.path.c_str(), 0, nullptr);
  int listed = 0;
  for (auto _ : state) {
    const pv_proteinsummary summary(file, 0, 0, hits, nullptr, nullptr);
    listed = summary.getNumberOfHits();
  }
  state.counters["file_KB"] = text.bytes / 1024.0;
  state.counters["listed"] = listed;
}

void BM_ProteinListsOfListedPeptides(benchmark::State& state) {
  const int hits = static_cast<int>(state.range(0));
  const bench_support::TempTextFile text("bench_protein_summary_scaling",
                                         results_test::hitsWithMatches(hits, kQueries, kMatchesPerHit));
  pv_parvexresfile file(text.path.c_str(), 0, nullptr);
  pv_proteinsummary summary(file, 0, 0, hits, nullptr, nullptr);
  std::size_t characters = 0;
  for (auto _ : state) {
    for (int c = 1; c <= summary.getNumberOfHits(); ++c) {
      const pv_protein* protein = summary.getHit(c);
      for (int i = 1; i <= protein->getNumPeptides(); ++i) {
        characters += summary.getProteinsWithThisPepMatch(protein->getPeptideQuery(i), protein->getPeptideP(i), false)
                          .size();
      }
    }
  }
  benchmark::DoNotOptimize(characters);
  state.counters["text_KB"] = static_cast<double>(characters) / 1024.0;
}

BENCHMARK(BM_ProteinSummaryOfManyHits)
    ->ArgName("hits")->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ProteinListsOfListedPeptides)
    ->ArgName("hits")->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
