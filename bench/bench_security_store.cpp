// The security store as the server meets it with many users: one password login (which reads
// the whole store) and one administrative add of a user (which reads the store, merges the
// change into the files as they stand under the store's lock, writes them and refreshes the
// stored sessions), each on stores of 1,000, 10,000 and 100,000 users. The goal is time that
// grows linearly with the store.
//
// Also: opening a stored session (what every web request does) with 100, 10,000 and 100,000
// users, goal the same time at every size; an add with 1,000 stored sessions to refresh, with
// 10,000 and 100,000 users, goal time of sessions plus users; and a group filled member by
// member (2,000, 8,000, 16,000) while it holds a task that lists its members, goal linear.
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
#include "security/pv_session_params.h"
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

// A login of a user in the middle of the store, made once per size; each iteration opens it
// as a request that names it does.
void BM_OpenStoredSession(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  if (!folders(users).ready()) return state.SkipWithError("the server folders could not be made");
  ::unsetenv("REMOTE_ADDR");
  static std::map<int, std::string> logins;
  std::string& id = logins[users];
  if (id.empty()) {
    halvorn::pv_session login("user" + std::to_string(1000 + users / 2), "secret1");
    if (!login.isValid()) return state.SkipWithError(login.getLastErrorString().c_str());
    id = login.getID();
  }
  for (auto _ : state) {
    halvorn::pv_session session(id);
    if (!session.isValid() || !session.isPermitted(9)) state.SkipWithError(session.getLastErrorString().c_str());
  }
  state.counters["users"] = users;
}
BENCHMARK(BM_OpenStoredSession)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1,000 stored sessions of users spread over the store, written once per size.
bool storeSessions(int users) {
  static std::map<int, bool> written;
  if (written[users]) return true;
  for (int i = 0; i < 1000; ++i) {
    const int user = 1001 + static_cast<int>((static_cast<long long>(i) * users) / 1000);
    halvorn::pv_session_params params;
    params.setString("_UserID", std::to_string(user));
    params.setString("_UserName", "user" + std::to_string(user));
    params.setString("_UserType", "1");
    params.setString("_Timeout", "0");
    halvorn::pv_errs errs;
    if (!params.saveToFile(errs, "user" + std::to_string(user) + "_" + std::to_string(100000 + i))) return false;
  }
  written[users] = true;
  return true;
}

void BM_AddUserWith1000Sessions(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  if (!folders(users).ready() || !storeSessions(users)) {
    return state.SkipWithError("the server folders could not be made");
  }
  ::unsetenv("REMOTE_ADDR");
  static int added = 0;
  for (auto _ : state) {
    halvorn::pv_security store;
    const std::string name = "withsessions" + std::to_string(++added);
    if (!store.addNewUser("", -1, name, "secret1", 0, "", "", halvorn::pv_user::USER_NORMAL, true)) {
      state.SkipWithError(store.getLastErrorString().c_str());
    }
  }
  state.counters["users"] = users;
}
BENCHMARK(BM_AddUserWith1000Sessions)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Members added one by one to a group that holds a task listing them, then its tasks read once.
void BM_GroupMembers(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  for (auto _ : state) {
    halvorn::pv_group group(3, "Team");
    halvorn::pv_security_task listed;
    listed.setID(11);
    listed.setType(halvorn::pv_security_task::TYPE_GROUP_USERS);
    group.addPermittedTask(listed);
    for (int id = 0; id < members; ++id) group.addUser(id);
    benchmark::DoNotOptimize(group.getPermittedTasks().getTaskFromID(11).getLongParams().size());
  }
  state.counters["members"] = members;
}
BENCHMARK(BM_GroupMembers)->Arg(2000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
