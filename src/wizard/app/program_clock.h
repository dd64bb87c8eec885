#pragma once

#include <ctime>

namespace wizard {

// The time and the program file's time that the update check needs; tests give fixed ones.
class ProgramClock {
 public:
  virtual ~ProgramClock() = default;
  // The current time.
  virtual std::time_t now() const = 0;
  // The last modification time of the program file; false when it cannot be read.
  virtual bool programFileTime(std::time_t& out) const = 0;
};

}  // namespace wizard
