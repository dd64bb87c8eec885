/*
 * Tells the time in seconds, from an installed function if there is one and from std::time if not.
 */
#include "ntds-core/datastorageservice/yellop/yellop_clock.h"

#include <ctime>
#include <mutex>

namespace Yellop {

namespace {

std::mutex& clockLock()
{
  static std::mutex lock;
  return lock;
}

std::function<int64_t()>& installed()
{
  static std::function<int64_t()> clock;
  return clock;
}

}  // namespace

int64_t YellopClock::Now()
{
  std::function<int64_t()> clock;
  {
    const std::lock_guard<std::mutex> guard(clockLock());
    // Copying under the lock lets the clock run after it is released, so a clock may itself call
    // Install.
    clock = installed();
  }
  return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

void YellopClock::Install(std::function<int64_t()> clock)
{
  const std::lock_guard<std::mutex> guard(clockLock());
  installed() = std::move(clock);
}

}  // namespace Yellop
