#pragma once
// What the session and administration tests share: the CGI environment of one request, a
// store filled in code and written as the server's security files, and stored sessions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/pv_errs.h"
#include "security/pv_group.h"
#include "security/pv_security.h"
#include "security/pv_security_clock.h"
#include "security/pv_security_options.h"
#include "security/pv_session_params.h"
#include "security/pv_user.h"
#include "security_sandbox.h"

namespace security_test {

// Sets and unsets the CGI variables of one request; the destructor restores what was there.
class CgiEnvironment {
 public:
  CgiEnvironment() {
    for (const char* name : {"HTTP_COOKIE", "REMOTE_ADDR", "REMOTE_USER", "HTTP_USER_AGENT"}) unset(name);
  }
  ~CgiEnvironment() {
    for (const auto& saved : saved_) {
      if (saved.second.first) {
        ::setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
      } else {
        ::unsetenv(saved.first.c_str());
      }
    }
  }
  CgiEnvironment(const CgiEnvironment&) = delete;
  CgiEnvironment& operator=(const CgiEnvironment&) = delete;

  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    if (saved_.count(name) != 0) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = {value != nullptr, value != nullptr ? value : ""};
  }
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

// Sets the security clock to `seconds` for the fixture's life; the system clock afterwards.
class FixedClock {
 public:
  explicit FixedClock(int64_t seconds) : seconds_(seconds) {
    halvorn::pv_security_clock::setSource([this] { return seconds_; });
  }
  ~FixedClock() { halvorn::pv_security_clock::setSource(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  void set(int64_t seconds) { seconds_ = seconds; }
  void advance(int64_t seconds) { seconds_ += seconds; }

 private:
  int64_t seconds_;
};

// The options file: security on or off, the logging level, and the rest at its defaults.
inline void writeOptions(bool securityOn, halvorn::pv_errs::msg_sev level = halvorn::pv_errs::sev_debug3) {
  halvorn::pv_security_options options;
  options.setSecurityEnabled(securityOn);
  options.setLoggingLevel(level);
}

// A store whose users and groups a test puts in directly and then saves.
class StoreBuilder : public halvorn::pv_security {
 public:
  void put(const halvorn::pv_user& user) { users_[user.getID()] = user; }
  void put(const halvorn::pv_group& group) { groups_[group.getID()] = group; }
  void removeUser(int id) { users_.erase(id); }
  void setLastUserId(int id) { nextUserId_ = id + 1; }
  bool save() { return saveToFile(); }
};

inline halvorn::pv_user normalUser(int id, const std::string& name, const std::string& password,
                                   halvorn::pv_user::usertype type = halvorn::pv_user::USER_NORMAL,
                                   bool enabled = true, int32_t expiry = 0) {
  return halvorn::pv_user(id, name, password, expiry, name + " full", name + "@example.org", type, enabled);
}

// A group holding plain tasks `tasks` and the members `users`.
inline halvorn::pv_group groupOf(int id, const std::string& name, const std::vector<int>& users,
                                 const std::vector<int>& tasks) {
  halvorn::pv_group group(id, name);
  for (int taskId : tasks) {
    halvorn::pv_security_task task;
    task.setID(taskId);
    group.addPermittedTask(task);
  }
  for (int user : users) group.addUser(user);
  return group;
}

// A task catalogue of plain tasks with the ids given.
inline void writeTaskCatalogue(const Sandbox& sandbox, const std::vector<int>& ids) {
  std::string tasks;
  for (int id : ids) tasks += taskXml(id, "TASK_" + std::to_string(id), 0, "<mss:value>true</mss:value>");
  sandbox.write("config/security_tasks.xml", document("security_tasks", "<mss:tasks>" + tasks + "</mss:tasks>"));
}

// The store holds the user `id` `name` (ordinary, enabled, password "secret1") alone in group
// 1001, which holds `tasks`: the rights that opening the user's ordinary session takes from it.
inline void storeUserWithTasks(int id, const std::string& name, const halvorn::pv_security_tasks& tasks) {
  StoreBuilder store;
  store.put(normalUser(id, name, "secret1"));
  halvorn::pv_group group(1001, "group");
  group.setPermittedTasks(tasks);
  group.addUser(id);
  store.put(group);
  EXPECT_TRUE(store.save()) << store.getLastErrorString();
}

inline halvorn::pv_security_tasks plainTasks(const std::vector<int>& ids) {
  halvorn::pv_security_tasks list;
  for (int taskId : ids) {
    halvorn::pv_security_task task;
    task.setID(taskId);
    list.addTask(task);
  }
  return list;
}

// Stores the session `id` with these reserved values ("_UserID" and the like) and tasks.
inline void writeSession(const std::string& id, const std::map<std::string, std::string>& values,
                         const halvorn::pv_security_tasks& tasks) {
  halvorn::pv_session_params params;
  for (const auto& value : values) params.setString(value.first, value.second);
  params.setPermittedTasks(tasks);
  halvorn::pv_errs errs;
  EXPECT_TRUE(params.saveToFile(errs, id)) << errs.getLastErrorString();
}

// The same with plain tasks.
inline void writeSession(const std::string& id, const std::map<std::string, std::string>& values,
                         const std::vector<int>& tasks = {}) {
  writeSession(id, values, plainTasks(tasks));
}

inline std::vector<int> errorCodes(const halvorn::pv_errors& holder) {
  std::vector<int> codes;
  const halvorn::pv_errs* errs = holder.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) codes.push_back(errs->getErrorNumber(i));
  return codes;
}

inline bool holdsError(const halvorn::pv_errors& holder, int code) {
  for (int c : errorCodes(holder)) {
    if (c == code) return true;
  }
  return false;
}

// Waits (a second at most) until the coarse clock that stamps files has moved past the change
// time of `path`, so that a stamp of the file taken now is one that a later change would alter.
inline void waitPastChangeTimeOf(const std::string& path) {
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  timespec now {};
  do {
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  } while ((now.tv_sec < status.st_ctim.tv_sec ||
            (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec <= status.st_ctim.tv_nsec)) &&
           std::chrono::steady_clock::now() < until);
}

// The store stamp that the stored session `id` carries ("" without one, or without a file).
inline std::string storedStamp(const std::string& id) {
  halvorn::pv_session_params stored;
  halvorn::pv_errs errs;
  std::string stamp;
  if (stored.loadFromFile(errs, id)) stored.getString("_StoreStamp", stamp);
  return stamp;
}

// A child process that runs `body` and stops where the body calls its `pause`: the child then
// tells the test it is there and waits until the test lets it go on. The child ends with status
// 0 when the body returned true, after at most `limit` seconds in all.
class PausedChild {
 public:
  using Pause = std::function<bool()>;
  PausedChild(const std::function<bool(const Pause&)>& body, unsigned limit) {
    int paused[2];
    int go[2];
    if (::pipe(paused) != 0 || ::pipe(go) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(limit);
      ::close(paused[0]);
      ::close(go[1]);
      const Pause pause = [&] {
        char byte = 'p';
        return ::write(paused[1], &byte, 1) == 1 && ::read(go[0], &byte, 1) == 1;
      };
      ::_exit(body(pause) ? 0 : 1);
    }
    ::close(paused[1]);
    ::close(go[0]);
    paused_ = paused[0];
    go_ = go[1];
  }
  ~PausedChild() { finish(); }
  PausedChild(const PausedChild&) = delete;
  PausedChild& operator=(const PausedChild&) = delete;

  // Whether the child stands at its pause (false when it ended first).
  bool waitPaused() {
    char byte = 0;
    return pid_ > 0 && ::read(paused_, &byte, 1) == 1;
  }
  // Whether the child is still there (paused, it goes on only when finish() lets it).
  bool running() const {
    int status = 0;
    return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
  }
  // Lets the child go on; whether its body succeeded.
  bool finish() {
    if (pid_ <= 0) return false;
    const char byte = 'g';
    const bool told = ::write(go_, &byte, 1) == 1;
    ::close(go_);
    ::close(paused_);
    int status = 0;
    const bool ended = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return told && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int paused_ = -1;
  int go_ = -1;
};

}  // namespace security_test
