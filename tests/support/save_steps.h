#pragma once

// Saves cut short at a named step of their commit, in real processes: a child runs a save with
// the step named to the one save (FileSave::stopAtStepForTests: it stops its process there), and the test
// ends it at that very point (SIGKILL) or does something while it stands and lets it go on.
// And file systems mounted for one test (a ramfs, an overlay), where the machine lets a test
// mount them.

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/file/file_save.h"

namespace save_steps {

// The steps of a commit, in their order.
inline const std::vector<std::string>& commitSteps() {
  static const std::vector<std::string> steps = {"made", "synced", "checked", "renamed", "committed"};
  return steps;
}

constexpr int kKilled = -1;
constexpr int kLost = -2;

// Runs `body` in a child process that stops each time one of its saves reaches `step`. At each
// stop `atStop` is handed the number of the stop (1, 2, ...): true lets the child go on, false
// ends it there with SIGKILL. The child's exit status (body's result), kKilled when it was
// ended, kLost when it could not be waited for or died otherwise. `stops` receives the number
// of stops.
inline int runStoppingAt(const std::string& step, const std::function<int()>& body,
                         const std::function<bool(int)>& atStop, int* stops = nullptr) {
  const pid_t pid = ::fork();
  if (pid < 0) return kLost;
  if (pid == 0) {
    ::alarm(120);
    static std::string wanted;
    wanted = step;
    plat::file::FileSave::stopAtStepForTests(wanted.c_str());
    ::_exit(body());
  }
  int count = 0;
  while (true) {
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid) return kLost;
    if (WIFSTOPPED(status)) {
      ++count;
      if (atStop(count)) {
        ::kill(pid, SIGCONT);
        continue;
      }
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      if (stops != nullptr) *stops = count;
      return kKilled;
    }
    if (stops != nullptr) *stops = count;
    return WIFEXITED(status) ? WEXITSTATUS(status) : kLost;
  }
}

// Ends `body` at the first time it reaches `step`; kKilled when it did, else its exit status.
inline int killAt(const std::string& step, const std::function<int()>& body) {
  return runStoppingAt(step, body, [](int) { return false; });
}

// Makes every call `call` whose argument `argument` has a bit of `flags` set fail with `error`
// in this process (for good): a stand-in for a file system that lacks a feature where the
// kernel's own file systems all have it. False where no filter can be set.
inline bool refuseCallsWithFlags(long call, unsigned argument, uint32_t flags, int error) {
#if defined(__x86_64__) || defined(__aarch64__)
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
               static_cast<uint32_t>(offsetof(struct seccomp_data, args) + argument * sizeof(uint64_t))),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, flags, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return false;
#endif
}

// Answers every call `call` of this process (for good) with `action` (SECCOMP_RET_KILL_PROCESS,
// or SECCOMP_RET_ERRNO with an error in its data). False where no filter can be set.
inline bool answerEveryCall(long call, uint32_t action) {
#if defined(__x86_64__) || defined(__aarch64__)
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, action),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  (void)call;
  (void)action;
  return false;
#endif
}

// Ends this process (SIGSYS) at its first call `call`: a test that a road never makes it.
inline bool endAtCall(long call) { return answerEveryCall(call, SECCOMP_RET_KILL_PROCESS); }

// Makes every call `call` of this process fail with `error`.
inline bool refuseCall(long call, int error) {
  return answerEveryCall(call, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA));
}

// Makes an open with O_TMPFILE fail with EOPNOTSUPP in this process (for good), as on a file
// system that cannot make a file without a name (network and some fuse file systems).
inline bool refuseUnnamedFiles() {
  return refuseCallsWithFlags(SYS_openat, 2, O_TMPFILE & ~O_DIRECTORY, EOPNOTSUPP);
}

// A file system mounted at `where` (a folder made here) for the life of this object. A machine
// that lets no test mount (no superuser, a container without the right) gives mounted() false
// and reason() says why: the test then skips with it.
class ScratchMount {
 public:
  ScratchMount(const std::string& where, const char* type, const std::string& options, const char* source = "none")
      : where_(where) {
    if (::mkdir(where.c_str(), 0755) != 0 && errno != EEXIST) {
      reason_ = "cannot make " + where + ": " + std::strerror(errno);
      return;
    }
    if (::geteuid() != 0) {
      reason_ = std::string("mounting a ") + type + " needs the superuser";
      return;
    }
    if (::mount(source, where.c_str(), type, 0, options.empty() ? nullptr : options.c_str()) != 0) {
      reason_ = std::string("this machine mounts no ") + type + " here: " + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return where_; }

 private:
  std::string where_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace save_steps
