#pragma once
// An allocation table (the FAT or the mini FAT): for every sector the number of the next sector
// of its chain. Chains are walked with bounds, so a crafted table can neither loop nor point the
// reader outside the file.

#include <cstdint>
#include <vector>

namespace storage {

// Special sector numbers of the format.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;

class AllocationTable {
 public:
  AllocationTable() = default;
  // `next` holds one entry per sector; `sectorsPresent` is how many sectors the data really has
  // (file or mini stream). Sectors at or beyond the smaller of the two are outside.
  AllocationTable(std::vector<uint32_t> next, uint64_t sectorsPresent);

  // Number of sectors a chain may use: min(table entries, sectors present).
  uint32_t limit() const { return limit_; }

  // The first `count` sectors of the chain that starts at `start`. Throws
  // StorageError(STG_E_DOCFILECORRUPT) when `count` exceeds the limit, or when the chain ends
  // early, points outside or reaches a sector twice. `what` names the chain in the message.
  std::vector<uint32_t> chainOfLength(uint32_t start, uint64_t count, const char* what) const;

  // The whole chain from `start` up to its end mark (empty when `start` is the end mark). Throws
  // like chainOfLength for a chain that points outside or reaches a sector twice.
  std::vector<uint32_t> chainToEnd(uint32_t start, const char* what) const;

 private:
  std::vector<uint32_t> walk(uint32_t start, uint64_t count, bool toEnd, const char* what) const;

  std::vector<uint32_t> next_;
  uint32_t limit_ = 0;
};

}  // namespace storage
