#include "pal/malloc_reuse.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PAL_MALLOC_REUSE_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAL_MALLOC_REUSE_OFF 1
#endif
#endif

namespace PAL {

namespace {

// Blocks up to this size come from the heap and free top space up to this size stays there.
const int kKeptBytes = 16 * 1024 * 1024;

}  // namespace

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__) && !defined(PAL_MALLOC_REUSE_OFF)
  static std::once_flag once;
  std::call_once(once, [] {
    // Both together: a fixed trim threshold also fixes the threshold for blocks taken
    // straight from the system, which otherwise stays at its 128 KiB default.
    mallopt(M_MMAP_THRESHOLD, kKeptBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
  });
#endif
}

}  // namespace PAL
