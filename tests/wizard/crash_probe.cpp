// A program that installs the wizard's crash handler with the folder given as its argument
// (and the reporter program given as a second one, if any) and then crashes by a write
// through a null pointer, or, when CRASH_PROBE_SIGNAL names a signal number, by that signal
// sent to itself.

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/crash_handler.h"
#include "app/private_folder.h"

// A real fault in every build: in a sanitizer build the null-pointer check would end the
// program before the write reached the processor.
__attribute__((no_sanitize("address", "undefined"))) static void writeThroughNull() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  try {
    wizard::CrashHandler::install(argv[1], 1, argc == 3 ? argv[2] : "");
  } catch (const wizard::PrivateFolderError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 3;
  }
  if (const char* signal = std::getenv("CRASH_PROBE_SIGNAL")) ::raise(std::atoi(signal));
  writeThroughNull();
  return 0;
}
