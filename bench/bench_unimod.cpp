// Reading the public Unimod file with schema validation, against xmllint validating the same
// file with the same schema. Goal: the read takes under 0.5 s. After the benchmarks the
// program prints the best time of each and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fstream>

#include "../tests/xmlconf/umod_documents.h"
#include "xml/pv_umod_configfile.h"

extern char** environ;

namespace {

const char* const kPublicFile = "/usr/share/openms/CHEMISTRY/unimod.xml";
const char* const kXmllint = "/usr/bin/xmllint";

std::string schemaPath() { return std::string(HALVORN_BIN_DIR) + "/schemas/unimod_2.xsd"; }

bool readUnimod() {
  halvorn::pv_umod_configfile file(kPublicFile, schemaPath().c_str(), nullptr);
  return file.isValid() && file.getNumberOfModifications() > 0;
}

// xmllint --noout --schema, run without a shell, its output discarded.
bool runXmllint() {
  const std::string schema = schemaPath();
  std::vector<std::string> args = {kXmllint, "--noout", "--nonet", "--schema", schema, kPublicFile};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, kXmllint, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool available() { return ::access(kPublicFile, R_OK) == 0 && ::access(schemaPath().c_str(), R_OK) == 0; }

void BM_ReadUnimodFile(benchmark::State& state) {
  if (!available()) return state.SkipWithError("the public Unimod file or the schema is missing");
  for (auto _ : state) {
    if (!readUnimod()) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_ReadUnimodFile)->Unit(benchmark::kMillisecond);

// A file shaped like the public one of 25 MB (15,000 modifications): the capacity row (files
// from 4.7 MB were refused). Its peak memory is measured by bench/xml_node_budget.sh.
void BM_ReadUnimodFile25MB(benchmark::State& state) {
  if (::access(schemaPath().c_str(), R_OK) != 0) return state.SkipWithError("the schema is missing");
  char name[] = "/tmp/bench-unimod-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return state.SkipWithError("no temporary file");
  ::close(fd);
  std::ofstream(name, std::ios::binary) << umod_test::publicShapedDocument(15000);
  for (auto _ : state) {
    halvorn::pv_umod_configfile file(name, schemaPath().c_str(), nullptr);
    if (!file.isValid() || file.getNumberOfModifications() != 15000) state.SkipWithError("read failed");
  }
  ::unlink(name);
}
BENCHMARK(BM_ReadUnimodFile25MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XmllintUnimodFile(benchmark::State& state) {
  if (!available() || ::access(kXmllint, X_OK) != 0) return state.SkipWithError("xmllint or the file is missing");
  for (auto _ : state) {
    if (!runXmllint()) state.SkipWithError("xmllint failed");
  }
}
BENCHMARK(BM_XmllintUnimodFile)->Unit(benchmark::kMillisecond);

// The best of five runs, in seconds.
template <class Run>
double bestOfFive(Run run) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!available() || ::access(kXmllint, X_OK) != 0) return 0;
  const double ours = bestOfFive(readUnimod);
  const double xmllint = bestOfFive(runXmllint);
  std::printf("read_file %.3f s (goal < 0.5 s), xmllint %.3f s, ratio %.2f\n", ours, xmllint, ours / xmllint);
  return 0;
}
