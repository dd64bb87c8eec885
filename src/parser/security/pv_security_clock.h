#pragma once

#include <cstdint>
#include <functional>

namespace halvorn {

// The calendar clock of the server security, in seconds since 1970-01-01 UTC and 64 bits wide:
// session access times and time-outs, and password expiry. By default the system clock
// answers; tests put a fixed clock in its place. The clock is process-wide, like the working
// folder the security files live in.
class pv_security_clock {
 public:
  using source = std::function<int64_t()>;

  static int64_t now();
  // Replaces the clock; an empty one restores the system's.
  static void setSource(source replacement);

 private:
  static source& current();
};

}  // namespace halvorn
