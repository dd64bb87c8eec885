// Login sessions as every web request meets them: opening a stored session (the options file
// and the session file, both validated) with 1,000 other session files in the folder, goal
// under 20 ms; and refreshing 1,000 stored sessions after an administrative change
// (updateAllSessionFiles), goal under 5 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/pv_errs.h"
#include "security/pv_group.h"
#include "security/pv_security.h"
#include "security/pv_security_options.h"
#include "security/pv_session.h"
#include "security_bench_store.h"
#include "security/pv_session_params.h"

namespace {

constexpr int kStoredSessions = 1000;

using bench_security::BenchStore;
using bench_security::kTasksFile;

// The folders of a server (cgi, config, sessions, logs) in a temporary folder, entered for
// the program's life: security on, one user with one group, and 1,000 stored sessions of
// that user.
class ServerFolders {
 public:
  ServerFolders() {
    char name[] = "/tmp/bench-sessions-XXXXXX";
    if (::mkdtemp(name) == nullptr) return;
    root_ = name;
    for (const char* folder : {"cgi", "config", "sessions", "logs"}) std::filesystem::create_directories(root_ / folder);
    std::filesystem::copy_file(std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/parvex_security_1_0.xsd",
                               root_ / "config/parvex_security_1_0.xsd");
    ready_ = ::chdir((root_ / "cgi").c_str()) == 0 && fill();
    if (!ready_) std::fprintf(stderr, "setting up: %s\n", problem_.c_str());
  }
  ~ServerFolders() {
    std::error_code ignored;
    if (::chdir("/") == 0 && !root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  bool ready() const { return ready_; }
  const std::string& sessionId() const { return sessionId_; }

 private:
  bool fill() {
    std::ofstream(root_ / "config/security_tasks.xml") << kTasksFile;
    halvorn::pv_security_options options;
    options.setSecurityEnabled(true);
    BenchStore store;
    store.put(halvorn::pv_user(1005, "ann", "secret1", 0, "Ann", "ann@example.org", halvorn::pv_user::USER_NORMAL,
                               true));
    halvorn::pv_group readers(1001, "readers");
    halvorn::pv_security_task task;
    task.setID(9);
    readers.addPermittedTask(task);
    readers.addUser(1005);
    store.put(readers);
    if (!store.save()) {
      problem_ = store.getLastErrorString();
      return false;
    }
    for (int i = 0; i < kStoredSessions; ++i) {
      halvorn::pv_session login("ann", "secret1");
      if (!login.isValid()) {
        problem_ = login.getLastErrorString();
        return false;
      }
      sessionId_ = login.getID();
    }
    return true;
  }

  std::filesystem::path root_;
  std::string sessionId_;
  std::string problem_;
  bool ready_ = false;
};

ServerFolders& folders() {
  static ServerFolders instance;
  return instance;
}

void BM_OpenStoredSession(benchmark::State& state) {
  if (!folders().ready()) return state.SkipWithError("the server folders could not be made");
  for (auto _ : state) {
    halvorn::pv_session session(folders().sessionId());
    if (!session.isValid() || !session.isPermitted(9)) state.SkipWithError(session.getLastErrorString().c_str());
  }
}
BENCHMARK(BM_OpenStoredSession)->Unit(benchmark::kMillisecond);

void BM_UpdateAllSessionFiles(benchmark::State& state) {
  if (!folders().ready()) return state.SkipWithError("the server folders could not be made");
  for (auto _ : state) {
    halvorn::pv_security store;
    store.updateAllSessionFiles(false);
  }
}
BENCHMARK(BM_UpdateAllSessionFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
