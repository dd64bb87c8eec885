#include "pal/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The advice changes no contents and accepts any block: null, smaller than a huge page,
// unaligned, and large blocks whose contents were written before or after it.
TEST(HugePages, AdviceKeepsContentsOfAnyBlock) {
  PAL::adviseHugePages(nullptr, 1 << 30);
  for (size_t bytes : {size_t(0), size_t(1), size_t(4095), size_t(2) << 20, (size_t(9) << 20) + 123}) {
    SCOPED_TRACE(bytes);
    std::vector<unsigned char> before(bytes + 7);
    for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<unsigned char>(i * 31 + 1);
    PAL::adviseHugePages(before.data() + 7, bytes);  // unaligned start
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(before[i], static_cast<unsigned char>(i * 31 + 1));
    void* fresh = std::calloc(1, bytes + 1);
    ASSERT_NE(fresh, nullptr);
    PAL::adviseHugePages(fresh, bytes + 1);
    auto* bytesOf = static_cast<unsigned char*>(fresh);
    for (size_t i = 0; i <= bytes; ++i) ASSERT_EQ(bytesOf[i], 0);
    std::memset(fresh, 0x5a, bytes + 1);
    for (size_t i = 0; i <= bytes; ++i) ASSERT_EQ(bytesOf[i], 0x5a);
    std::free(fresh);
  }
}

}  // namespace
