#pragma once

#include <cstdint>

#include "aida/condition_key.h"
#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"

namespace ZDAL::AIDA::BAF {

// The header of a value table: plain (16 bytes) or extended (20 bytes, with the condition
// key bytes first, second, MS level, third code at +16 to +19).
struct VarTabHeader {
  CBafBlock block;
  READ::ConditionKey key;

  // Reads and checks a table of `type`, leaving the source at its first entry. An entry
  // offset outside the block fails as a short read.
  void Read(CONTAINER::IBlockSource& source, uint16_t type);
  uint16_t Count() const { return block.U16(12); }
  bool Extended() const { return block.fixed.size() == 20; }
  // The 8-byte head {u16 size, u16 key, ...} of a table entry at the source's position, the
  // entry of that size checked to end before `limit`. Returns the size.
  static constexpr uint64_t kEntryHeadSize = 8;
  static uint16_t ReadEntryHead(CONTAINER::IBlockSource& source, uint64_t limit, uint8_t (&head)[kEntryHeadSize]);
  // Reads the Count() sized entries from the source's position (after Read): calls
  // `readEntry(start, head)` for each with the source behind the entry's head, then moves to
  // the next entry at start + size.
  template <typename ReadEntry>
  void ForEachSizedEntry(CONTAINER::IBlockSource& source, ReadEntry&& readEntry) const
  {
    const uint64_t limit = Limit(source);
    for (uint16_t i = 0; i < Count(); ++i) {
      const uint64_t start = source.Tell();
      uint8_t head[kEntryHeadSize];
      const uint16_t size = ReadEntryHead(source, limit, head);
      readEntry(start, head);
      source.Seek(start + size);
    }
  }
  // The absolute end of the table, no further than the source's end.
  uint64_t Limit(CONTAINER::IBlockSource& source) const;
};

}  // namespace ZDAL::AIDA::BAF
