#pragma once

// Runs a piece of a test in a forked child whose address space is limited, so that code which
// would size an allocation from hostile input fails there (or is refused) instead of taking the
// machine's memory. The child's result is its exit status; the parent waits for it.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
