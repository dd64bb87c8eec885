#pragma once
// The places of the set-up net: accounts (root, nobody and a second account, both members of a
// lab's group), children that run one step of work as one of them, folders laid out as users
// and operators lay them out, mounts that may be refused, and a child whose every system call
// of a save can be stopped by a kill. Shared by the suites of tests/setups.

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <vector>

#include "save_steps.h"

namespace setups {

// An account a step runs as.
struct Account {
  const char* name;
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;  // supplementary groups
};

constexpr gid_t kLabGroup = 47300;
inline const Account kRoot{"root", 0, 0, {}};
inline const Account kNobody{"nobody", 65534, 65534, {kLabGroup}};
inline const Account kMember{"member", 47301, 47301, {kLabGroup}};
inline const Account kAdministrator{"administrator", 47302, 47302, {kLabGroup}};

// What a child is given besides its account.
struct ChildSetting {
  std::string workingFolder;   // empty: unchanged
  std::string registryFolder;  // HALVORN_REGISTRY_DIR; empty: unchanged
  mode_t umask = 002;          // a group that shares files keeps them group-writable
  bool withoutRenameExchange = false;  // renameat2 with RENAME_EXCHANGE fails with EINVAL
  bool withoutUnnamedFiles = false;    // an open with O_TMPFILE fails with EOPNOTSUPP
  bool endAtFlock = false;             // the child ends (SIGSYS) at its first flock
  unsigned alarmSeconds = 120;         // a child still at work then is ended (SIGALRM): a hang
};

// Makes renameat2 with RENAME_EXCHANGE fail with EINVAL in this process, as on a file system
// that cannot exchange names (a stand-in where the kernel's own file systems all can).
inline bool refuseRenameExchange() {
  return save_steps::refuseCallsWithFlags(SYS_renameat2, 4, 2 /* RENAME_EXCHANGE */, EINVAL);
}

// In a child: takes the account and the setting; false when it cannot.
inline bool enter(const Account& account, const ChildSetting& setting) {
  ::umask(setting.umask);
  if (!setting.registryFolder.empty()) ::setenv("HALVORN_REGISTRY_DIR", setting.registryFolder.c_str(), 1);
  if (::setgroups(account.groups.size(), account.groups.data()) != 0) return false;
  if (::setresgid(account.gid, account.gid, account.gid) != 0) return false;
  if (::setresuid(account.uid, account.uid, account.uid) != 0) return false;
  if (!setting.workingFolder.empty() && ::chdir(setting.workingFolder.c_str()) != 0) return false;
  if (setting.withoutRenameExchange && !refuseRenameExchange()) return false;
  if (setting.withoutUnnamedFiles && !save_steps::refuseUnnamedFiles()) return false;
  if (setting.endAtFlock && !save_steps::endAtCall(SYS_flock)) return false;
  return true;
}

inline bool readAll(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// `work`'s text; what it throws never leaves the child.
inline std::string contained(const std::function<std::string()>& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    return std::string("an exception: ") + error.what();
  } catch (...) {
    return "an exception";
  }
}

// Runs `work` in a child as `account`; its text ("" for success), or why the child failed.
inline std::string inChild(const Account& account, const ChildSetting& setting,
                           const std::function<std::string()>& work) {
  std::fflush(nullptr);
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(channel[0]);
    ::alarm(setting.alarmSeconds);
    std::string text = enter(account, setting) ? contained(work) : "the child could not take the account " +
                                                            std::string(account.name) + ": " + std::strerror(errno);
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = ::write(channel[1], at, left);
      if (n <= 0) break;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(text.empty() ? 0 : 1);
  }
  ::close(channel[1]);
  std::string text;
  readAll(channel[0], text);
  ::close(channel[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return "lost the child";
  if (WIFSIGNALED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status)) + " " + text;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && text.empty()) return "the child failed";
  return text;
}

// What PTRACE_GET_SYSCALL_INFO gives (the kernel's layout; the C library has no name for it).
struct SyscallInfo {
  uint8_t op;  // 1 entry, 2 exit
  uint8_t pad[3];
  uint32_t arch;
  uint64_t instructionPointer;
  uint64_t stackPointer;
  uint64_t nr;  // of an entry
  uint64_t args[6];
};

// Runs `work` in a child that takes `account` and is traced: it is killed (SIGKILL) at the
// `stop`-th stop, counted from 1, of the calls that change a folder or put data on the disk
// (making, renaming and removing names, flushing, marking, locking), at their entry and at their
// exit; `finished` tells whether it ran to its end before that stop. The text is the child's.
inline std::string killedAtStop(const Account& account, const ChildSetting& setting, int stop,
                                const std::function<std::string()>& work, bool& finished) {
  finished = false;
  std::fflush(nullptr);
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(channel[0]);
    ::alarm(120);
    if (!enter(account, setting)) ::_exit(3);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(4);
    ::raise(SIGSTOP);
    const std::string text = contained(work);
    if (!text.empty()) (void)!::write(channel[1], text.data(), text.size());
    ::_exit(text.empty() ? 0 : 1);
  }
  ::close(channel[1]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    ::close(channel[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4) return "skipped: tracing is refused here";
    return "the traced child did not start (status " + std::to_string(status) + ")";
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  // The calls of a save's steps: making a file (an open that creates, or that makes a file
  // without a name), making, renaming and removing names, flushing, marking and unmarking
  // (an extended attribute, or the time of last access where there are none), and taking locks.
  const auto counted = [](const SyscallInfo& entry) {
    switch (entry.nr) {
      case SYS_openat: return (entry.args[2] & (O_CREAT | (O_TMPFILE & ~O_DIRECTORY))) != 0;
      case SYS_utimensat: return true;
      case SYS_fcntl: return entry.args[1] == F_OFD_SETLK || entry.args[1] == F_OFD_SETLKW ||
                             entry.args[1] == F_SETLK || entry.args[1] == F_SETLKW;
      case SYS_renameat2: case SYS_renameat: case SYS_unlinkat: case SYS_linkat: case SYS_fsync:
      case SYS_fdatasync: case SYS_fsetxattr: case SYS_fremovexattr: case SYS_flock:
        return true;
      default:
        return false;
    }
  };
  int seen = 0;
  int signal = 0;
  bool lastCounted = false;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) != 0) break;
    signal = 0;
    if (::waitpid(pid, &status, __WALL) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      finished = WIFEXITED(status);
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
      continue;
    }
    SyscallInfo info {};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
    if (info.op == 1) lastCounted = counted(info);
    if (!lastCounted) continue;
    if (++seen < stop) continue;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, __WALL);
    break;
  }
  std::string text;
  readAll(channel[0], text);
  ::close(channel[0]);
  return finished && WEXITSTATUS(status) != 0 && text.empty() ? "the child failed" : text;
}

// The names in a folder, sorted ("" entries . and .. left out); empty when it cannot be read.
inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Removes a tree (not following links), unmounting what is mounted below it first.
inline void removeTree(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  for (const std::string& name : namesIn(path)) removeTree(path + "/" + name);
  if (::rmdir(path.c_str()) != 0 && errno == EBUSY) {
    ::umount2(path.c_str(), MNT_DETACH);
    ::rmdir(path.c_str());
  }
}

inline bool makeFolder(const std::string& path, mode_t mode, uid_t owner = 0, gid_t group = 0) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return ::chown(path.c_str(), owner, group) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// Gives a whole tree to `owner`:`group` with folders `folderMode` and files `fileMode`.
inline void giveTree(const std::string& path, uid_t owner, gid_t group, mode_t folderMode, mode_t fileMode) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
  (void)!::chown(path.c_str(), owner, group);
  (void)!::chmod(path.c_str(), S_ISDIR(info.st_mode) ? folderMode : fileMode);
  if (!S_ISDIR(info.st_mode)) return;
  for (const std::string& name : namesIn(path)) giveTree(path + "/" + name, owner, group, folderMode, fileMode);
}

}  // namespace setups
