#pragma once

#include "app/program_clock.h"

namespace wizard {

// The system clock and the modification time of the running program (/proc/self/exe).
class SystemProgramClock : public ProgramClock {
 public:
  std::time_t now() const override;
  bool programFileTime(std::time_t& out) const override;
};

}  // namespace wizard
