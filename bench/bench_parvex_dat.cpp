// Reading a main configuration file with 10,000 database lines, and saving it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "pv_datfile.h"

namespace {

std::string benchFolder() {
  std::string folder = "/tmp/bench_parvex_dat_XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return "/tmp";
  return folder;
}

// A file of `count` active databases sharing three parse rules, with a few other sections.
std::string writeLargeFile(const std::string& folder, int count) {
  std::string text = "# large configuration\nDatabases\n";
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) text += "## block " + std::to_string(i / 100) + "\n";
    text += "DB" + std::to_string(i) + "\t../sequence/DB" + std::to_string(i) +
            "/current/DB_*.fasta\tAA\t1234\t32\t1\t1\t2\t0\t0\t1\t2\t3\t-1\n";
  }
  text += "end\nPARSE\nRULE_1\t\">\\([^ ]*\\)\"\nRULE_2\t\">[^ ]* \\(.*\\)\"\nRULE_3\t\">\\(.*\\)\"\nend\n";
  text += "Processor\nProcessorSet=0,1\nDB1=0,1\nend\nCron\nCronEnable 1\n0,30 * * * 1-5 ../bin/job.pl\nend\n";
  const std::string path = folder + "/parvex.dat";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void BM_ReadParvexDat10000Databases(benchmark::State& state) {
  const std::string folder = benchFolder();
  const std::string path = writeLargeFile(folder, 10000);
  for (auto _ : state) {
    halvorn::pv_datfile file(path.c_str(), 0, nullptr);
    if (!file.isValid() || file.getDatabases()->getNumberOfDatabases() != 10000) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(file);
  }
  std::remove(path.c_str());
  ::rmdir(folder.c_str());
}
BENCHMARK(BM_ReadParvexDat10000Databases)->Unit(benchmark::kMillisecond);

void BM_SaveParvexDat10000Databases(benchmark::State& state) {
  const std::string folder = benchFolder();
  const std::string path = writeLargeFile(folder, 10000);
  halvorn::pv_datfile file(path.c_str(), 0, nullptr);
  const std::string out = folder + "/saved.dat";
  file.setFileName(out.c_str());
  for (auto _ : state) {
    if (!file.save_file()) state.SkipWithError("save failed");
  }
  std::remove(path.c_str());
  std::remove(out.c_str());
  ::rmdir(folder.c_str());
}
BENCHMARK(BM_SaveParvexDat10000Databases)->Unit(benchmark::kMillisecond);

}  // namespace
