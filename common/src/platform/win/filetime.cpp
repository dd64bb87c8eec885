/*
 * Converts between tick counts since 1601 and POSIX seconds since 1970 by shifting whole seconds
 * by a fixed offset and carrying the part of a second separately. The time_t functions share the
 * timespec path or its arithmetic, so both agree on range and rounding.
 */
#include "platform/win/filetime.h"

#include <limits>

namespace win {

namespace {

constexpr int64_t kNanosPerTick = 100;
constexpr int64_t kEpochSeconds = static_cast<int64_t>(kFileTimeUnixEpochTicks / kFileTimeTicksPerSecond);

// Whole seconds since 1601 that still leave room for up to a second of ticks below 2^64.
constexpr uint64_t kMaxWholeSeconds = std::numeric_limits<uint64_t>::max() / kFileTimeTicksPerSecond;

}  // namespace

bool fileTimeFromTimespec(const std::timespec& ts, FILETIME& out) {
  if (ts.tv_nsec < 0 || ts.tv_nsec >= 1000000000) return false;
  const int64_t unixSeconds = static_cast<int64_t>(ts.tv_sec);
  // Both limits are tested before the offset is added, so the sum can neither overflow nor turn
  // negative in the unsigned cast.
  if (unixSeconds < -kEpochSeconds) return false;
  if (unixSeconds > static_cast<int64_t>(kMaxWholeSeconds) - kEpochSeconds) return false;
  const uint64_t seconds1601 = static_cast<uint64_t>(unixSeconds + kEpochSeconds);
  const uint64_t subTicks = static_cast<uint64_t>(ts.tv_nsec / kNanosPerTick);
  const uint64_t wholeTicks = seconds1601 * kFileTimeTicksPerSecond;
  // Matters only in the last whole second, where just 9551615 ticks remain below 2^64.
  if (wholeTicks > std::numeric_limits<uint64_t>::max() - subTicks) return false;
  out = fileTimeFromTicks(wholeTicks + subTicks);
  return true;
}

bool fileTimeFromTimeT(std::time_t seconds, FILETIME& out) {
  std::timespec ts{};
  ts.tv_sec = seconds;
  return fileTimeFromTimespec(ts, out);
}

std::time_t fileTimeToTimeT(const FILETIME& ft) {
  const uint64_t ticks = fileTimeTicks(ft);
  // The division is done on the unsigned count, before the offset is subtracted, so it rounds down
  // for dates before 1970 too.
  return static_cast<std::time_t>(static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kEpochSeconds);
}

std::timespec fileTimeToTimespec(const FILETIME& ft) {
  const uint64_t ticks = fileTimeTicks(ft);
  std::timespec ts{};
  ts.tv_sec = fileTimeToTimeT(ft);
  // The remainder is never negative and belongs to the rounded-down second, so tv_nsec stays
  // within 0..999999900.
  ts.tv_nsec = static_cast<long>((ticks % kFileTimeTicksPerSecond) * kNanosPerTick);
  return ts;
}

}  // namespace win
