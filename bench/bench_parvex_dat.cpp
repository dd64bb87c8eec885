// Reading a main configuration file with 10,000 database lines, and saving it; reading the
// section shapes whose time once grew with the square of the lines (WWW entries, Options
// ReportNumberChoices lines, Processor lines against as many databases) at 10^4 and 10^5
// lines: twice the lines should take about twice the time. Building the Databases section
// through its setters (the installer's loop: every database appended, then each updated once)
// at 500 and 2,000 databases: each setter reads back the line it writes, not the section.
// Clearing 2,000 and 20,000 Processor bindings, and deleting as many databases from the front
// of the Databases section: ten times the count should take about ten times the time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "config/pv_databaseoptions.h"
#include "config/pv_databases.h"
#include "config/pv_datfile.h"
#include "config/pv_dbprocessors.h"
#include "config/pv_processoroptions.h"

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

std::string databaseLine(int i) {
  return "DB" + std::to_string(i) + "\t../sequence/DB" + std::to_string(i) +
         "/current/DB_*.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t1\t2\t3\t-1\n";
}

std::string parseSection() { return "PARSE\nRULE_1\t\">\\([^ ]*\\)\"\nRULE_2\t\">[^ ]* \\(.*\\)\"\nend\n"; }

// `count` WWW entries, each of its own name.
std::string wwwFile(int count) {
  std::string text = "WWW\n";
  for (int i = 0; i < count; ++i)
    text += "DB" + std::to_string(i) + "_SEQ\t\"1\"\t\"localhost\"\t\"80\"\t\"/p" + std::to_string(i) + "\"\n";
  return text + "end\n";
}

// `count` ReportNumberChoices lines of 50 choices each (about 320 characters).
std::string reportChoicesFile(int count) {
  std::string line = "ReportNumberChoices Auto";
  for (int i = 1; i < 50; ++i) line += "," + std::to_string(100 + i);
  line += "\n";
  std::string text = "Options\n";
  for (int i = 0; i < count; ++i) text += line;
  return text + "end\n";
}

// `count` databases and one Processor line for each of them.
std::string processorFile(int count) {
  std::string text = "Databases\n";
  for (int i = 0; i < count; ++i) text += databaseLine(i);
  text += "end\n" + parseSection() + "Processor\nProcessorSet=0,1\n";
  for (int i = 0; i < count; ++i) text += "DB" + std::to_string(i) + "=0\n";
  return text + "end\n";
}

// Reads the file made by `make` for state.range(0) lines; `check` tells a complete read.
template <typename Make, typename Check>
void readShape(benchmark::State& state, Make make, Check check) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = benchFolder();
  const std::string path = folder + "/parvex.dat";
  const std::string text = make(count);
  std::ofstream(path, std::ios::binary) << text;
  for (auto _ : state) {
    halvorn::pv_datfile file(path.c_str(), 0, nullptr);
    if (!file.isReadWhole() || !check(file, count)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(file);
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  std::remove(path.c_str());
  ::rmdir(folder.c_str());
}

void BM_ReadWwwEntries(benchmark::State& state) {
  readShape(state, wwwFile, [](const halvorn::pv_datfile& file, int count) {
    return file.getWWWOptions()->getNumberOfEntries() == count &&
           file.getWWWOptions()->getNumberOfProperties() == count;
  });
}
BENCHMARK(BM_ReadWwwEntries)->Arg(10000)->Arg(20000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ReadReportNumberChoices(benchmark::State& state) {
  readShape(state, reportChoicesFile, [](const halvorn::pv_datfile& file, int count) {
    return file.getParvexOptions()->getNumberOfReportNumberChoices() == count * 50;
  });
}
BENCHMARK(BM_ReadReportNumberChoices)->Arg(10000)->Arg(20000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ReadProcessorLines(benchmark::State& state) {
  readShape(state, processorFile, [](const halvorn::pv_datfile& file, int count) {
    return file.getProcessors()->getNumberOfDatabases() == count && file.isValid();
  });
}
BENCHMARK(BM_ReadProcessorLines)->Arg(10000)->Arg(20000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_BuildDatabasesSection(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    halvorn::pv_databases section;
    for (int i = 0; i < count; ++i) {
      halvorn::pv_databaseoptions database;
      database.setActive(true);
      database.setName(("DB" + std::to_string(i)).c_str());
      database.setPath(("../sequence/DB" + std::to_string(i) + "/DB_*.fasta").c_str());
      if (!section.appendDatabase(&database)) state.SkipWithError("append refused");
    }
    for (int i = 0; i < count; ++i) {
      halvorn::pv_databaseoptions database(*section.getDatabase(i));
      database.setNumberOfThreads(4);
      if (!section.updateDatabaseByNumber(i, database)) state.SkipWithError("update refused");
    }
  }
  state.counters["databases"] = count;
}
BENCHMARK(BM_BuildDatabasesSection)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Clearing a Processor section's database bindings: one pass over its lines at any count.
void BM_ClearProcessorBindings(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    halvorn::pv_processoroptions processors;
    processors.appendProcessor(0);
    for (int i = 0; i < count; ++i) {
      halvorn::pv_dbprocessors binding;
      binding.setName(("DB" + std::to_string(i)).c_str());
      binding.appendThreadProcessorID(0);
      processors.appendDatabase(&binding);
    }
    state.ResumeTiming();
    processors.clearDatabases();
  }
  state.counters["bindings"] = count;
}
BENCHMARK(BM_ClearProcessorBindings)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Deleting every database of a read section from the front, a comment block above each.
void BM_DeleteDatabasesFromTheFront(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = benchFolder();
  std::string text = "Databases\n";
  for (int i = 0; i < count; ++i) {
    text += "# note " + std::to_string(i) + "\n";
    text += "DB" + std::to_string(i) + "\t../sequence/DB" + std::to_string(i) +
            "/DB_*.fasta\tAA\t1234\t32\t1\t1\t2\t0\t0\t1\t1\t1\t-1\n";
  }
  text += "end\nPARSE\nRULE_1\t\">\\([^ ]*\\)\"\nend\n";
  const std::string path = folder + "/parvex.dat";
  std::ofstream(path, std::ios::binary) << text;
  const halvorn::pv_datfile file(path.c_str(), 0, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    halvorn::pv_databases section(*file.getDatabases());
    state.ResumeTiming();
    while (section.getNumberOfDatabases() > 0) section.deleteDatabaseByNumber(0);
  }
  std::remove(path.c_str());
  ::rmdir(folder.c_str());
  state.counters["databases"] = count;
}
BENCHMARK(BM_DeleteDatabasesFromTheFront)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
