#pragma once
// FILETIME: a count of 100-nanosecond ticks since 1601-01-01 00:00 UTC, split into two 32-bit
// halves as Windows lays it out, and its conversions to and from the POSIX clock types.
//
// Conversions to POSIX always succeed (every FILETIME fits a 64-bit time_t) and round toward
// the past, so 1969-12-31 23:59:59.5 gives time_t -1. Conversions from POSIX fail (return false
// and leave the output untouched) for instants before 1601 or beyond the last tick, and for a
// timespec whose tv_nsec is outside 0..999999999; nanoseconds below one tick are dropped.

#include "platform/win/win_types.h"

#include <ctime>

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

namespace win {

constexpr uint64_t kFileTimeTicksPerSecond = 10000000;
// Ticks from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeUnixEpochTicks = 116444736000000000ull;

constexpr uint64_t fileTimeTicks(const FILETIME& ft) {
  return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

constexpr FILETIME fileTimeFromTicks(uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

bool fileTimeFromTimeT(std::time_t seconds, FILETIME& out);
bool fileTimeFromTimespec(const std::timespec& ts, FILETIME& out);
std::time_t fileTimeToTimeT(const FILETIME& ft);
std::timespec fileTimeToTimespec(const FILETIME& ft);

}  // namespace win
