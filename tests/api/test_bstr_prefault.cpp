// The helper that faults in the memory of a large batch of strings ahead of time: small
// batches start nothing, a large one runs beside strings being made and ends with its owner.

#include "bstr_prefault.h"
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BstrPrefault, LargeBatchRunsBesideStringsAndEndsWithItsOwner) {
  {
    raxoapi::BstrPrefault small;
    small.start(raxoapi::BstrPrefault::kWorthwhile - 1);
  }
  std::vector<BSTR> made;
  {
    raxoapi::BstrPrefault prefault;
    prefault.start(raxoapi::BstrPrefault::kWorthwhile);
    prefault.start(raxoapi::BstrPrefault::kWorthwhile);  // a second start is ignored
    for (int i = 0; i < 100000; ++i) made.push_back(com::allocBstr(L"line " + std::to_wstring(i)));
  }
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(com::bstrText(made[i]), L"line " + std::to_wstring(i));
    SysFreeString(made[i]);
  }
}

}  // namespace
