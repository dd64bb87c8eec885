/*
 * Follows sector chains through the next-sector table and returns them as lists in chain order.
 * Both public methods use walk, either for a fixed number of sectors or up to the end mark, and a
 * bad chain ends in a StorageError instead of a partial list.
 */
#include "platform/storage/allocation_table.h"

#include <algorithm>
#include <string>

#include "platform/storage/storage_error.h"

namespace storage {
namespace {

[[noreturn]] void corrupt(const char* what, const std::string& why) {
  throw StorageError(STG_E_DOCFILECORRUPT, std::string("compound file: ") + what + ": " + why);
}

// A chain that reaches a sector twice would loop forever if followed to its end.
void requireDistinct(std::vector<uint32_t> sectors, const char* what) {
  // The vector is taken by value so that sorting does not disturb the caller's chain order.
  std::sort(sectors.begin(), sectors.end());
  if (std::adjacent_find(sectors.begin(), sectors.end()) != sectors.end()) {
    corrupt(what, "sector chain loops");
  }
}

}  // namespace

AllocationTable::AllocationTable(std::vector<uint32_t> next, uint64_t sectorsPresent)
    : next_(std::move(next)) {
  // The third bound keeps the special numbers at or above the limit, so walk rejects a free or FAT
  // marker as outside the file. It is computed in 64 bits, and the minimum fits back into 32.
  const uint64_t limit = std::min<uint64_t>({next_.size(), sectorsPresent, uint64_t{kMaxRegularSector} + 1});
  limit_ = static_cast<uint32_t>(limit);
}

std::vector<uint32_t> AllocationTable::chainOfLength(uint32_t start, uint64_t count, const char* what) const {
  // Checked before walk reserves memory, so a huge count cannot cause a huge allocation.
  if (count > limit_) {
    corrupt(what, "needs " + std::to_string(count) + " sectors, the file has " + std::to_string(limit_));
  }
  return walk(start, count, false, what);
}

std::vector<uint32_t> AllocationTable::chainToEnd(uint32_t start, const char* what) const {
  return walk(start, limit_, true, what);
}

std::vector<uint32_t> AllocationTable::walk(uint32_t start, uint64_t count, bool toEnd, const char* what) const {
  std::vector<uint32_t> chain;
  if (!toEnd) {
    chain.reserve(static_cast<size_t>(count));
  }
  uint32_t sector = start;
  // With a fixed count, the link after the last wanted sector is not examined, so a longer chain
  // is accepted; a count of zero ignores start altogether.
  while (chain.size() < count) {
    if (sector == kEndOfChain && toEnd) {
      break;
    }
    if (sector == kEndOfChain) {
      corrupt(what, "sector chain ends early");
    }
    // Must come before the lookup: limit_ never exceeds the table size, so this keeps the index in
    // range.
    if (sector >= limit_) {
      corrupt(what, "sector chain points outside the file");
    }
    chain.push_back(sector);
    sector = next_[sector];
  }
  // Walking to the end, `limit_` distinct sectors are all there can be: one more step means
  // the chain revisits a sector.
  if (toEnd && chain.size() == count && sector != kEndOfChain) {
    corrupt(what, sector >= limit_ ? "sector chain points outside the file" : "sector chain loops");
  }
  // Catches repeats that the length bound alone misses, such as a fixed-length walk of 4 over 5,
  // 6, 5, 6.
  requireDistinct(chain, what);
  return chain;
}

}  // namespace storage
