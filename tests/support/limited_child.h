#pragma once

// Runs a piece of a test in a forked child whose address space is limited, so that code which
// would size an allocation from hostile input fails there (or is refused) instead of taking the
// machine's memory. The child's result is its exit status; the parent waits for it.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>

// The body's result (0..255) as the child's exit status; -1 when the child did not exit
// normally (killed, crashed). An exception leaving the body gives 255.
inline int runWithMemoryLimit(rlim_t bytes, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // The address sanitizer reserves terabytes of address space for its shadow memory, so
        // under it the limit would stop the sanitizer itself; there the body runs unlimited and
        // the release build's run holds the limit.
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
#else
        (void)bytes;
#endif
        int result = 255;
        try {
            result = body();
        } catch (...) {
        }
        ::_exit(result);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Limits relative to what the child already holds, for steps whose cost is measured on top of a
// loaded fixture; such a child is ended by SIGALRM after 120 seconds.


// True in a build with AddressSanitizer, whose allocator reports running out of memory
// itself instead of throwing std::bad_alloc: address-space limits cannot be tested there.
constexpr bool kSanitizedBuild =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Limits relative to what the child already holds, for steps measured on top of a loaded
// fixture; such a child is ended by SIGALRM after 120 seconds.

// The address space the process holds now, in bytes (0 when it cannot be read).
inline std::size_t addressSpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  return read ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The resident size of the process now, and the most it has had, in bytes (0 when unknown). In
// a forked child the most starts at what the child shares with its parent.
inline std::size_t residentBytesNow() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
  std::fclose(statm);
  return read ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}
inline std::size_t peakResidentBytes() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

struct ChildOutcome {
  bool exited = false;  // false: ended by a signal (an abort, for instance)
  int code = -1;        // the exit code, or the signal
};

// Runs `body` in a forked child after `limit` has set the child's limits (false: it could
// not, and the child exits with 100); the child's exit code is what `body` returns, 101 when
// it throws.
inline ChildOutcome runInLimitedChild(const std::function<bool()>& limit, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!limit()) ::_exit(100);
    // An exception must not reach the test framework, which would go on running tests here.
    int code = 101;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  ChildOutcome outcome;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return outcome;
  outcome.exited = WIFEXITED(status);
  outcome.code = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

// Runs `body` in a child whose address space may grow by `headroom` bytes beyond what it
// holds when it starts; such a child is ended by SIGALRM after 120 seconds.
inline ChildOutcome runWithHeadroom(std::size_t headroom, const std::function<int()>& body) {
  return runInLimitedChild(
      [headroom] {
        ::alarm(120);
        const rlimit limit{addressSpaceInUse() + headroom, addressSpaceInUse() + headroom};
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
      },
      body);
}

// Runs `body` in a child limited to `seconds` of processor time: a child that needs more is
// ended by SIGXCPU, so work that grows faster than its input fails the test instead of
// stalling it.
inline ChildOutcome runWithCpuLimit(rlim_t seconds, const std::function<int()>& body) {
  return runInLimitedChild(
      [seconds] {
        const rlimit limit{seconds, seconds + 1};
        return ::setrlimit(RLIMIT_CPU, &limit) == 0;
      },
      body);
}
