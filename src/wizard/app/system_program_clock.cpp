/*
 * Reads the current time from the system and the program's age from its executable's modification
 * time, leaving `out` untouched on failure.
 */
#include "app/system_program_clock.h"

#include <sys/stat.h>

namespace wizard {

std::time_t SystemProgramClock::now() const { return std::time(nullptr); }

bool SystemProgramClock::programFileTime(std::time_t& out) const {
  struct stat info;
  if (::stat("/proc/self/exe", &info) != 0) return false;
  out = info.st_mtime;
  return true;
}

}  // namespace wizard
