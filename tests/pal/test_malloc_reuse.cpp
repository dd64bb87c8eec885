// Once asked to, the C library keeps a freed block of a few MiB in the process, where the next
// spectrum of the same size finds it, in place of handing it back to the system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "pal/malloc_reuse.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define MALLOC_REUSE_TEST_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MALLOC_REUSE_TEST_OFF 1
#endif
#endif

const std::size_t kBlock = std::size_t(4) << 20;

TEST(MallocReuse, AFreedBlockOfSomeMiBStaysInTheHeap)
{
#if !defined(__GLIBC__) || defined(MALLOC_REUSE_TEST_OFF)
  GTEST_SKIP() << "only the GNU C library's own allocator is tuned";
#else
  PAL::keepFreedMemoryForReuse();
  PAL::keepFreedMemoryForReuse();  // later calls change nothing
  const struct mallinfo2 before = mallinfo2();
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd) << "the block was mapped from the system on its own";
  std::free(block);
  const struct mallinfo2 after = mallinfo2();
  EXPECT_GE(after.fordblks, before.fordblks + kBlock) << "the freed block went back to the system";
#endif
}

}  // namespace
