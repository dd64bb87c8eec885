// The largest valid server files that their users have, each read (and changed) whole in a
// process of its own, with its time and its peak memory as a ratio to the input:
//   - a security store of 200,000 users (user.xml written as the store's own save writes it);
//   - a Unimod file of 25 MB (about ten times the public file), generated;
//   - a mod file of 16,000 records: read, 2,000 records appended, 2,000 updated by name and
//     2,000 deleted by name;
//   - a Databases section of 2,000 entries: appended one by one, then each updated once (the
//     installer's loop).
// Peak memory is the process's high-water mark (VmHWM) after the work less the mark before it,
// so the program itself and the input text it made are not counted. A row the reader refuses
// says so, with the error it gave. Usage: bench_server_capacity [row ...] (rows: security,
// unimod, modfile, databases; all by default).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../tests/golden/server_files/generate_inputs.h"
#include "../tests/golden/xml_config/generate_unimod.h"
#include "chemistry/pv_modfile.h"
#include "chemistry/pv_modification.h"
#include "config/pv_databaseoptions.h"
#include "config/pv_databases.h"
#include "core/pv_errs.h"
#include "security/pv_security.h"
#include "security_bench_store.h"
#include "xml/pv_umod_configfile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

long highWaterKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One step of a row, printed as a table line: what, input bytes, seconds, peak growth.
void report(const char* row, const char* step, double inputBytes, double seconds, long baseKb, const std::string& note) {
  const double peakBytes = static_cast<double>(highWaterKb() - baseKb) * 1024.0;
  std::printf("%-10s %-28s input %8.1f MB  time %8.3f s  peak +%8.1f MB  peak/input %6.2f  %s\n", row, step,
              inputBytes / 1e6, seconds, peakBytes / 1e6, inputBytes > 0 ? peakBytes / inputBytes : 0.0, note.c_str());
  std::fflush(stdout);
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string schemaText(const char* name) {
  std::ifstream in(fs::path(HALVORN_SOURCE_DIR) / "src/parser/schemas" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A store of `users` users written by the store's own save, then read by a fresh store.
void securityRow(const fs::path& folder, int users) {
  for (const char* sub : {"cgi", "config", "sessions", "logs"}) fs::create_directories(folder / sub);
  write(folder / "config/parvex_security_1_0.xsd", schemaText("parvex_security_1_0.xsd"));
  write(folder / "config/security_tasks.xml", bench_security::kTasksFile);
  if (::chdir((folder / "cgi").c_str()) != 0) return;
  // Written by a process of its own, so that the store built for the save does not count in
  // the reader's high-water mark.
  const pid_t writer = ::fork();
  if (writer == 0) {
    bench_security::BenchStore store;
    for (int id = 1001; id < 1001 + users; ++id) {
      store.put(halvorn::pv_user(id, "user" + std::to_string(id), "", 0, "Full Name " + std::to_string(id),
                                 "user" + std::to_string(id) + "@example.org", halvorn::pv_user::USER_NORMAL, true));
    }
    if (!store.save()) std::printf("security: the save failed: %s\n", store.getLastErrorString().c_str());
    std::fflush(stdout);
    ::_exit(0);
  }
  if (writer > 0) ::waitpid(writer, nullptr, 0);
  const double bytes = static_cast<double>(fs::file_size(folder / "config/user.xml"));
  const long base = highWaterKb();
  const auto start = Clock::now();
  halvorn::pv_security store;
  const std::size_t read = store.getAllUserIDs().size();
  const double seconds = secondsSince(start);
  report("security", ("read " + std::to_string(users) + " users").c_str(), bytes, seconds, base,
         read == static_cast<std::size_t>(users) ? "read whole"
                                                  : "REFUSED: " + std::to_string(read) + " users, " + store.getErrorHandler()->getErrorString(1));
}

void unimodRow(const fs::path& folder, double targetBytes) {
  // The generator's records are alike in size: scale its count to the target.
  const std::string probe = golden_xml::generatedUnimod(1000);
  const int mods = static_cast<int>(targetBytes / (static_cast<double>(probe.size()) / 1000.0));
  write(folder / "unimod_2.xsd", schemaText("unimod_2.xsd"));
  write(folder / "unimod.xml", golden_xml::generatedUnimod(mods));
  const double bytes = static_cast<double>(fs::file_size(folder / "unimod.xml"));
  const long base = highWaterKb();
  const auto start = Clock::now();
  halvorn::pv_umod_configfile file((folder / "unimod.xml").c_str(), (folder / "unimod_2.xsd").c_str(), nullptr);
  const double seconds = secondsSince(start);
  const bool whole = file.getNumberOfModifications() == mods;
  report("unimod", ("read " + std::to_string(mods) + " modifications").c_str(), bytes, seconds, base,
         whole ? "read whole" : "REFUSED: " + std::to_string(file.getNumberOfModifications()) + " read, " + file.getErrorHandler()->getErrorString(1));
}

void modFileRow(const fs::path& folder, int records, int changes) {
  write(folder / "mod_file", golden_server::largeModFile(records));
  const double bytes = static_cast<double>(fs::file_size(folder / "mod_file"));
  long base = highWaterKb();
  auto start = Clock::now();
  halvorn::pv_modfile file((folder / "mod_file").c_str(), nullptr, false, nullptr);
  report("modfile", ("read " + std::to_string(records) + " records").c_str(), bytes, secondsSince(start), base,
         file.getNumberOfModifications() == records ? "read whole" : "read " + std::to_string(file.getNumberOfModifications()));
  base = highWaterKb();
  start = Clock::now();
  int taken = 0;
  for (int i = 0; i < changes; ++i) {
    halvorn::pv_modification added(*file.getModificationByNumber(i));
    added.setTitle(("Appended " + std::to_string(i)).c_str());
    taken += file.appendModification(&added) ? 1 : 0;
  }
  report("modfile", ("append " + std::to_string(changes)).c_str(), bytes, secondsSince(start), base, std::to_string(taken) + " taken");
  start = Clock::now();
  taken = 0;
  for (int i = 0; i < changes; ++i) {
    const std::string name = "Appended " + std::to_string(i);
    halvorn::pv_modification changed(*file.getModificationByName(name.c_str()));
    changed.setTitle(("Updated " + std::to_string(i)).c_str());
    taken += file.updateModificationByName(name.c_str(), changed) ? 1 : 0;
  }
  report("modfile", ("update " + std::to_string(changes) + " by name").c_str(), bytes, secondsSince(start), base,
         std::to_string(taken) + " taken");
  start = Clock::now();
  taken = 0;
  for (int i = 0; i < changes; ++i) taken += file.deleteModificationByName(("Updated " + std::to_string(i)).c_str()) ? 1 : 0;
  report("modfile", ("delete " + std::to_string(changes) + " by name").c_str(), bytes, secondsSince(start), base,
         std::to_string(taken) + " taken");
}

halvorn::pv_databaseoptions database(int i, int threads) {
  halvorn::pv_databaseoptions db;
  db.setName(("DB_" + std::to_string(i)).c_str());
  db.setPath(("../sequence/DB_" + std::to_string(i) + "/current/DB_" + std::to_string(i) + "_*.fasta").c_str());
  db.setDBType(i % 2);
  db.setNumberOfThreads(threads);
  db.setActive(true);
  return db;
}

void databasesRow(int count) {
  halvorn::pv_databases section;
  const long base = highWaterKb();
  auto start = Clock::now();
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    const halvorn::pv_databaseoptions db = database(i, 1);
    taken += section.appendDatabase(&db) ? 1 : 0;
  }
  const double appendSeconds = secondsSince(start);
  std::string text;
  section.writeSection(text);
  const double bytes = static_cast<double>(text.size());
  report("databases", ("append " + std::to_string(count)).c_str(), bytes, appendSeconds, base, std::to_string(taken) + " taken");
  start = Clock::now();
  taken = 0;
  for (int i = 0; i < count; ++i) taken += section.updateDatabaseByNumber(i, database(i, 4)) ? 1 : 0;
  report("databases", ("update " + std::to_string(count) + " by number").c_str(), bytes, secondsSince(start), base,
         std::to_string(taken) + " taken");
}

// Runs `row` in a child process, so each row has its own high-water mark and working folder.
void inChild(const char* name, const std::function<void(const fs::path&)>& row) {
  std::string folder = (fs::temp_directory_path() / "halvorn-capacity-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    row(folder);
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%s: the row's process failed\n", name);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> rows(argv + 1, argv + argc);
  if (rows.empty()) rows = {"security", "unimod", "modfile", "databases"};
  for (const std::string& row : rows) {
    // The largest size each reader takes today, and the size its users have.
    if (row == "security") {
      inChild("security", [](const fs::path& f) { securityRow(f, 40000); });
      inChild("security", [](const fs::path& f) { securityRow(f, 200000); });
    }
    if (row == "unimod") {
      inChild("unimod", [](const fs::path& f) { unimodRow(f, 1.0 * 1024 * 1024); });
      inChild("unimod", [](const fs::path& f) { unimodRow(f, 25.0 * 1024 * 1024); });
    }
    if (row == "modfile") inChild("modfile", [](const fs::path& f) { modFileRow(f, 16000, 2000); });
    if (row == "databases") inChild("databases", [](const fs::path&) { databasesRow(2000); });
  }
  return 0;
}
