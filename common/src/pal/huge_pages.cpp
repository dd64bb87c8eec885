/*
 * Advises the kernel only about huge pages lying wholly inside the block.
 */
#include "pal/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace PAL {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

}  // namespace

void adviseHugePages(void* block, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // Start rounds up and end rounds down: a block from 3 MB to 9 MB yields 4 MB to 8 MB.
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  if (block == nullptr || end <= first) return;
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);  // a refusal keeps small pages
}

}  // namespace PAL
