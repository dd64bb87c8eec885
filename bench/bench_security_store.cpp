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
//
// And the requests beside an add (BM_AddBesideRequests): with 1,000 users and 10,000 stored
// sessions, and with 10,000 users and 1,000 sessions, two other processes open sessions over
// and over (an ordinary login's session that the request names, and a computer's session that
// its address finds) before and while the add saves and refreshes every session. Reported: the
// add's time, the slowest request before it, while it ran, and of those that began once its
// save was over and its refresh had begun. Goal: no request waits for the refresh, so the
// slowest takes about as long as reading the store once (a request that meets the save itself
// waits for it). Measured on an 8-core machine under a load of about 40 (seconds):
//
//   users / sessions   refresh under       add    slowest before  while adding  once refreshing
//   1,000 / 10,000     exclusive lock     140.6       0.13            30.6           30.6
//                      per-session lock   126.5       0.07             1.7            1.7
//   10,000 / 1,000     exclusive lock      24.3       0.26            16.6       (none began)
//                      per-session lock    21.0       0.11             2.6            0.12
//
// Under the exclusive lock a request waited until the refresh ended or its wait for the lock
// ran out (30 s) and it read the store without the lock.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "security/pv_group.h"
#include "security/pv_security.h"
#include "security/pv_security_clock.h"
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
  explicit ServerFolders(int users, int sessions = 0) {
    char name[] = "/tmp/bench-security-store-XXXXXX";
    if (::mkdtemp(name) == nullptr) return;
    root_ = name;
    for (const char* folder : {"cgi", "config", "sessions", "logs"}) std::filesystem::create_directories(root_ / folder);
    std::filesystem::copy_file(std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/parvex_security_1_0.xsd",
                               root_ / "config/parvex_security_1_0.xsd");
    std::ofstream(root_ / "config/security_tasks.xml") << kTasksFile;
    ready_ = enter() && fill(users) && storeSessions(users, sessions);
    if (!ready_) std::fprintf(stderr, "setting up: %s\n", problem_.c_str());
  }
  ~ServerFolders() {
    std::error_code ignored;
    if (::chdir("/") == 0 && !root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  bool enter() const { return !root_.empty() && ::chdir((root_ / "cgi").c_str()) == 0; }
  bool ready() const { return ready_; }
  // `sessions` stored sessions of users spread over the store, without a store stamp: the
  // next refresh rewrites every one.
  bool storeSessions(int users, int sessions) {
    for (int i = 0; i < sessions; ++i) {
      const int user = 1001 + static_cast<int>((static_cast<long long>(i) * users) / sessions);
      halvorn::pv_session_params params;
      params.setString("_UserID", std::to_string(user));
      params.setString("_UserName", "user" + std::to_string(user));
      params.setString("_UserType", "1");
      params.setString("_Timeout", "0");
      halvorn::pv_errs errs;
      if (!params.saveToFile(errs, "user" + std::to_string(user) + "_" + std::to_string(100000 + i))) {
        problem_ = errs.getLastErrorString();
        return false;
      }
    }
    return true;
  }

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
// 200,000 users: the capacity row (a store of 47,000 users or more was refused, so that nobody
// could log in); its peak memory is measured by bench/xml_node_budget.sh.
BENCHMARK(BM_PasswordLogin)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
  if (!written[users]) written[users] = folders(users).storeSessions(users, 1000);
  return written[users];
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

// Seconds on the monotonic clock, which all processes share.
double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A process that makes one request over and over, from when it is made until it is told to
// stop, and tells the slowest request before the add began, while it ran, and of those that
// began once the add's refresh had begun (its save was over).
class RequestLoop {
 public:
  explicit RequestLoop(const std::function<bool()>& request) {
    int control[2];
    int report[2];
    if (::pipe(control) != 0 || ::pipe(report) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(control[1]);
      ::close(report[0]);
      ::alarm(600);
      ::_exit(run(request, control[0], report[1]) ? 0 : 1);
    }
    ::close(control[0]);
    ::close(report[1]);
    control_ = control[1];
    report_ = report[0];
    // The first request is made (and reported) before the add begins.
    char ready = 0;
    if (pid_ < 0 || ::read(report_, &ready, 1) != 1) pid_ = -1;
  }
  ~RequestLoop() { finish(0); }
  RequestLoop(const RequestLoop&) = delete;
  RequestLoop& operator=(const RequestLoop&) = delete;

  void addBegins() { tell('a'); }
  struct result {
    bool ok = false;
    double slowestBefore = 0;  // seconds
    double slowestDuring = 0;
    double slowestInRefresh = 0;
    long during = 0;  // requests made while the add ran
  };
  // `refreshBegan`: when the refresh began (monotonicSeconds).
  result finish(double refreshBegan) {
    result got;
    if (pid_ <= 0) return got;
    tell('e');
    const bool told = ::write(control_, &refreshBegan, sizeof refreshBegan) == static_cast<ssize_t>(sizeof refreshBegan);
    double values[4] = {0, 0, 0, 0};
    got.ok = told && ::read(report_, values, sizeof values) == static_cast<ssize_t>(sizeof values);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    got.ok = got.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    got.slowestBefore = values[0];
    got.slowestDuring = values[1];
    got.slowestInRefresh = values[2];
    got.during = static_cast<long>(values[3]);
    ::close(control_);
    ::close(report_);
    pid_ = -1;
    return got;
  }

 private:
  void tell(char what) {
    if (pid_ > 0 && ::write(control_, &what, 1) != 1) std::perror("telling a request loop");
  }
  static bool run(const std::function<bool()>& request, int control, int report) {
    double slowestBefore = 0;
    std::vector<std::pair<double, double>> during;  // start, seconds taken
    bool adding = false;
    bool ok = true;
    for (bool first = true;; first = false) {
      const double start = monotonicSeconds();
      ok = request() && ok;
      const double took = monotonicSeconds() - start;
      if (adding) {
        during.emplace_back(start, took);
      } else {
        slowestBefore = std::max(slowestBefore, took);
      }
      if (first) {
        const char ready = 'r';
        if (::write(report, &ready, 1) != 1) return false;
      }
      pollfd told = {control, POLLIN, 0};
      if (::poll(&told, 1, 0) == 1) {
        char what = 0;
        if (::read(control, &what, 1) != 1 || what == 'e') break;
        adding = true;
      }
    }
    double refreshBegan = 0;
    if (::read(control, &refreshBegan, sizeof refreshBegan) != static_cast<ssize_t>(sizeof refreshBegan)) return false;
    double slowestDuring = 0;
    double slowestInRefresh = 0;
    for (const auto& made : during) {
      slowestDuring = std::max(slowestDuring, made.second);
      if (made.first >= refreshBegan) slowestInRefresh = std::max(slowestInRefresh, made.second);
    }
    const double values[4] = {slowestBefore, slowestDuring, slowestInRefresh, static_cast<double>(during.size())};
    return ::write(report, values, sizeof values) == static_cast<ssize_t>(sizeof values) && ok;
  }

  pid_t pid_ = -1;
  int control_ = -1;
  int report_ = -1;
};

// The computer 203.0.113.9 (an address account, user 900) in the group that holds task 9, with
// its session file.
bool storeComputer() {
  {
    halvorn::pv_security read;
    BenchStore store;
    for (int id : read.getAllUserIDs()) store.put(read.getUserFromID(id));
    store.put(halvorn::pv_user(900, "203.0.113.9", "", 0, "Computer", "", halvorn::pv_user::USER_IPADDRESS, true));
    halvorn::pv_group readers = read.getGroupFromID(1001);
    readers.addUser(900);
    store.put(readers);
    if (!store.save()) return false;
  }
  halvorn::pv_security store;
  const halvorn::pv_session computer(store, store.getUserFromID(900));
  return std::filesystem::exists("../sessions/203.0.113.9_computeripaddress");
}

void BM_AddBesideRequests(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  const int sessions = static_cast<int>(state.range(1));
  ServerFolders server(users, sessions);
  if (!server.ready() || !storeComputer()) return state.SkipWithError("the server folders could not be made");
  ::unsetenv("REMOTE_ADDR");
  const std::string login = halvorn::pv_session("user" + std::to_string(1000 + users / 2), "secret1").getID();
  if (login.empty()) return state.SkipWithError("no login");
  // Both sessions carry the stamp of the store as it stands: before the add, no request reads it.
  if (!halvorn::pv_session(login).isValid()) return state.SkipWithError("the login does not open");
  RequestLoop ordinary([&login] {
    const halvorn::pv_session session(login);
    return session.isValid() && session.isPermitted(9);
  });
  RequestLoop computer([] {
    ::setenv("REMOTE_ADDR", "203.0.113.9", 1);
    const halvorn::pv_session session;
    return session.isValid() && session.isPermitted(9) && session.getID() == "203.0.113.9_computeripaddress";
  });
  // The refresh begins where the adding process first asks the security clock after its save
  // (the refresh asks it for each session).
  std::string before = halvorn::pv_security::currentStoreStamp();
  for (int wait = 0; before.empty() && wait < 1000; ++wait) {
    ::usleep(1000);  // files written within the current tick of the file clock have no stamp yet
    before = halvorn::pv_security::currentStoreStamp();
  }
  double refreshBegan = 0;
  halvorn::pv_security_clock::setSource([&] {
    if (refreshBegan == 0 && halvorn::pv_security::currentStoreStamp() != before) refreshBegan = monotonicSeconds();
    return static_cast<int64_t>(std::time(nullptr));
  });
  double added = 0;
  for (auto _ : state) {
    ordinary.addBegins();
    computer.addBegins();
    const auto start = std::chrono::steady_clock::now();
    halvorn::pv_security store;
    if (!store.addNewUser("", -1, "beside", "secret1", 0, "", "", halvorn::pv_user::USER_NORMAL, true)) {
      state.SkipWithError(store.getLastErrorString().c_str());
    }
    added = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  halvorn::pv_security_clock::setSource(nullptr);
  const RequestLoop::result a = ordinary.finish(refreshBegan);
  const RequestLoop::result b = computer.finish(refreshBegan);
  if (!a.ok || !b.ok) state.SkipWithError("a request failed");
  state.counters["users"] = users;
  state.counters["sessions"] = sessions;
  state.counters["add_s"] = added;
  state.counters["slowest_before_s"] = std::max(a.slowestBefore, b.slowestBefore);
  state.counters["slowest_during_s"] = std::max(a.slowestDuring, b.slowestDuring);
  state.counters["slowest_in_refresh_s"] = std::max(a.slowestInRefresh, b.slowestInRefresh);
  state.counters["requests_during"] = static_cast<double>(a.during + b.during);
}
BENCHMARK(BM_AddBesideRequests)
    ->Args({1000, 10000})
    ->Args({10000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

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
