// The security store as the server meets it with many users: one password login (which reads
// the whole store) and one administrative add of a user (which reads the store, merges the
// change into the files as they stand under the store's lock, writes them and refreshes the
// stored sessions), each on stores of 1,000, 10,000 and 100,000 users. The goal is time that
// grows linearly with the store.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "security/pv_group.h"
#include "security/pv_security.h"
#include "security/pv_security_options.h"
#include "security/pv_session.h"
#include "security_bench_store.h"

namespace {

using bench_security::BenchStore;
using bench_security::kTasksFile;

// The folders of a server (cgi, config, sessions, logs) in a temporary folder, security on,
// with `users` users ("user1001" ... with the password "secret1") in one group that holds
// task 9.
class ServerFolders {
 public:
  explicit ServerFolders(int users) {
    char name[] = "/tmp/bench-security-store-XXXXXX";
    if (::mkdtemp(name) == nullptr) return;
    root_ = name;
    for (const char* folder : {"cgi", "config", "sessions", "logs"}) std::filesystem::create_directories(root_ / folder);
    std::filesystem::copy_file(std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/parvex_security_1_0.xsd",
                               root_ / "config/parvex_security_1_0.xsd");
    std::ofstream(root_ / "config/security_tasks.xml") << kTasksFile;
    ready_ = enter() && fill(users);
    if (!ready_) std::fprintf(stderr, "setting up: %s\n", problem_.c_str());
  }
  ~ServerFolders() {
    std::error_code ignored;
    if (::chdir("/") == 0 && !root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  bool enter() const { return !root_.empty() && ::chdir((root_ / "cgi").c_str()) == 0; }
  bool ready() const { return ready_; }

 private:
  bool fill(int users) {
    halvorn::pv_security_options options;
    options.setSecurityEnabled(true);
    options.setLoggingLevel(halvorn::pv_errs::sev_warning);
    BenchStore store;
    halvorn::pv_group readers(1001, "readers");
    halvorn::pv_security_task task;
    task.setID(9);
    readers.addPermittedTask(task);
    for (int id = 1001; id < 1001 + users; ++id) {
      store.put(halvorn::pv_user(id, "user" + std::to_string(id), "secret1", 0, "User", "user@example.org",
                                 halvorn::pv_user::USER_NORMAL, true));
      readers.addUser(id);
    }
    store.put(readers);
    if (!store.save()) problem_ = store.getLastErrorString();
    return problem_.empty();
  }

  std::filesystem::path root_;
  std::string problem_;
  bool ready_ = false;
};

// One server per size, made when first asked for and entered each time.
ServerFolders& folders(int users) {
  static std::map<int, std::unique_ptr<ServerFolders>> made;
  auto& entry = made[users];
  if (!entry) entry = std::make_unique<ServerFolders>(users);
  entry->enter();
  return *entry;
}

void BM_PasswordLogin(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  if (!folders(users).ready()) return state.SkipWithError("the server folders could not be made");
  const std::string name = "user" + std::to_string(1000 + users / 2);
  for (auto _ : state) {
    halvorn::pv_session login(name, "secret1");
    if (!login.isValid() || !login.isPermitted(9)) state.SkipWithError(login.getLastErrorString().c_str());
  }
  state.counters["users"] = users;
}
BENCHMARK(BM_PasswordLogin)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The command line acts (no CGI address): its session may do everything.
void BM_AddUser(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  if (!folders(users).ready()) return state.SkipWithError("the server folders could not be made");
  ::unsetenv("REMOTE_ADDR");
  static int added = 0;
  for (auto _ : state) {
    halvorn::pv_security store;
    const std::string name = "added" + std::to_string(++added);
    if (!store.addNewUser("", -1, name, "secret1", 0, "", "", halvorn::pv_user::USER_NORMAL, true)) {
      state.SkipWithError(store.getLastErrorString().c_str());
    }
  }
  state.counters["users"] = users;
}
BENCHMARK(BM_AddUser)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
