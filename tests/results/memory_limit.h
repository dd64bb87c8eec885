#pragma once
// Runs a test step in a child process whose address space may grow only by a given
// amount, so that memory runs out there at a known point without touching the test process.
// A child is ended by SIGALRM when it runs longer than 120 seconds.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>

namespace results_test {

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

// The address space the process holds now, in bytes (0 when it cannot be read).
inline std::size_t addressSpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  return read ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

struct ChildOutcome {
  bool exited = false;  // false: ended by a signal (an abort, for instance)
  int code = -1;        // the exit code, or the signal
};

// Runs `body` in a child whose address space may grow by `headroom` bytes beyond what it
// holds when it starts; the child's exit code is what `body` returns, 101 when it throws.
inline ChildOutcome runWithHeadroom(std::size_t headroom, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(120);
    const rlimit limit{addressSpaceInUse() + headroom, addressSpaceInUse() + headroom};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(100);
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

}  // namespace results_test
