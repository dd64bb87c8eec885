/*
 * Checks the widths of the Windows integer types and the HRESULT macros that build, test and take
 * apart result codes.
 */
#include "platform/win/win_types.h"

#include <gtest/gtest.h>

namespace {

TEST(WinTypes, SizesAreThoseOfWindows) {
  // A plain long has 64 bits on 64-bit Linux, so these widths cannot be taken for granted; a wrong
  // one stops the build.
  static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(DWORD) == 4, "32-bit longs");
  static_assert(sizeof(HRESULT) == 4 && sizeof(WORD) == 2 && sizeof(ULONGLONG) == 8, "sizes");
  static_assert(HRESULT(0) == S_OK, "");
  EXPECT_LT(E_FAIL, 0);
}

TEST(WinTypes, SucceededAndFailedLookAtTheSignOnly) {
  EXPECT_TRUE(SUCCEEDED(S_OK));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_FALSE(FAILED(S_FALSE));
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(FAILED(DISP_E_EXCEPTION));
  EXPECT_TRUE(SUCCEEDED(MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x200)));
}

// A nonzero error code is combined with 0x80070000: access denied, 5, becomes 0x80070005. Zero
// stays S_OK, and a value whose top bit is set passes through.
TEST(WinTypes, Win32ErrorsMapOntoTheWin32Facility) {
  struct Case { uint32_t error; HRESULT expected; };
  const Case cases[] = {
      {0, S_OK},
      {static_cast<uint32_t>(ERROR_ACCESS_DENIED), E_ACCESSDENIED},
      {static_cast<uint32_t>(ERROR_INVALID_HANDLE), E_HANDLE},
      {static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY), HRESULT(0x80070008u)},
      {static_cast<uint32_t>(ERROR_OUTOFMEMORY), E_OUTOFMEMORY},
      {static_cast<uint32_t>(ERROR_INVALID_PARAMETER), E_INVALIDARG},
      {static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), HRESULT(0x80070002u)},
      {0x80004005u, E_FAIL},   // already a result code: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HRESULT_FROM_WIN32(c.error), c.expected) << c.error;
  }
  EXPECT_EQ(HRESULT_FACILITY(E_ACCESSDENIED), FACILITY_WIN32);
  EXPECT_EQ(HRESULT_CODE(E_ACCESSDENIED), 5u);
  // Severity is the top bit, 1 for a failure.
  EXPECT_EQ(HRESULT_SEVERITY(E_ACCESSDENIED), 1u);
}

}  // namespace
