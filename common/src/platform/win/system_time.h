#pragma once
// SYSTEMTIME: a broken-down calendar time (UTC here) with the Windows field layout.

#include "platform/win/win_types.h"

struct SYSTEMTIME {
  WORD wYear;          // 100..9999 where a COM date is involved
  WORD wMonth;         // 1..12
  WORD wDayOfWeek;     // 0 = Sunday .. 6 = Saturday
  WORD wDay;           // 1..31
  WORD wHour;          // 0..23
  WORD wMinute;        // 0..59
  WORD wSecond;        // 0..59
  WORD wMilliseconds;  // 0..999
};
