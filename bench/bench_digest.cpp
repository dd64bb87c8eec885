// Digesting a protein database: a generated FASTA file of 20,000 proteins is read and
// digested with the Trypsin record ("Cleavage:KR", "Restrict:P", "Cterm") allowing 2 missed
// cleavages, and the m/z (charge 1) of every peptide is computed. bench/digest_vs_openms.sh
// runs OpenMS Digestor on the same file and prints the ratio of the times.
//
// The file is written to DIGEST_BENCH_DIR when that is set (and kept there for the script),
// otherwise to a temporary folder removed at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "results/pv_aahelper.h"
#include "chemistry/pv_enzymefile.h"

namespace {

const int kProteins = 20000;

// The FASTA file, written once per run.
struct ProteinFile {
  std::string folder;
  std::string path;
  bool temporary = false;

  ProteinFile() {
    const char* given = std::getenv("DIGEST_BENCH_DIR");
    if (given != nullptr && *given != '\0') {
      folder = given;
    } else {
      char name[] = "/tmp/bench_digest_XXXXXX";
      if (::mkdtemp(name) == nullptr) return;
      folder = name;
      temporary = true;
    }
    path = folder + "/proteins.fasta";
    write();
  }
  ~ProteinFile() {
    std::error_code ignored;
    if (temporary) std::filesystem::remove_all(folder, ignored);
  }

  // Proteins of 50 to 1000 residues drawn from the twenty common ones, each beginning with M,
  // in lines of 60 residues.
  void write() const {
    const std::string residues = "ACDEFGHIKLMNPQRSTVWY";
    std::mt19937 random(20000);
    std::uniform_int_distribution<int> length(50, 1000);
    std::uniform_int_distribution<std::size_t> pick(0, residues.size() - 1);
    std::ofstream out(path);
    for (int p = 0; p < kProteins; ++p) {
      std::string protein = "M";
      const int n = length(random);
      while (static_cast<int>(protein.size()) < n) protein += residues[pick(random)];
      out << ">sp|P" << p << "|BENCH_" << p << " generated protein\n";
      for (std::size_t at = 0; at < protein.size(); at += 60) out << protein.substr(at, 60) << '\n';
    }
  }
};

const ProteinFile& proteinFile() {
  static const ProteinFile file;
  return file;
}

std::vector<std::string> readFasta(const std::string& path) {
  std::vector<std::string> proteins;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '>') {
      proteins.emplace_back();
    } else if (!proteins.empty()) {
      proteins.back() += line;
    }
  }
  return proteins;
}

halvorn::pv_aahelper trypsinCalculator() {
  halvorn::pv_enzymefile enzymes;
  enzymes.read_buffer("Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n");
  halvorn::pv_aahelper calculator;
  calculator.setEnzyme(enzymes.getEnzymeByNumber(0));
  const halvorn::pv_masses masses;
  calculator.setMasses(&masses);
  return calculator;
}

void BM_DigestFasta(benchmark::State& state) {
  const ProteinFile& file = proteinFile();
  halvorn::pv_aahelper calculator = trypsinCalculator();
  const std::vector<int> noMods;
  int64_t peptides = 0;
  double checksum = 0.0;
  for (auto _ : state) {
    peptides = 0;
    for (const std::string& protein : readFasta(file.path)) {
      const int length = static_cast<int>(protein.size());
      calculator.startIteratePeptides(protein.c_str(), length, 2);
      while (calculator.getNextPeptide()) {
        checksum += calculator.calcPeptideMZ(protein.c_str(), length, calculator.getPepStart(),
                                             calculator.getPepEnd(), noMods, 1, halvorn::MASS_TYPE_MONO, nullptr);
        ++peptides;
      }
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.counters["peptides"] = static_cast<double>(peptides);
}
BENCHMARK(BM_DigestFasta)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
