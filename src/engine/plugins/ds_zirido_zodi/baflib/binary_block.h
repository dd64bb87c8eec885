#pragma once

#include <cstdint>
#include <vector>

#include "aidacontainer/i_block_source.h"

namespace ZDAL::AIDA::BAF {

// A record of a binary record list: a 24-byte head {u16 total length, u16 head length, 20
// bytes kept} and (total length - head length) data bytes behind the head.
struct BinaryBlock {
  std::vector<uint8_t> head;
  std::vector<uint8_t> data;

  // Reads the record at the source's position, inside an enclosing item that ends at the
  // absolute position `limit`, and leaves the source at the next record. Lengths that leave
  // the enclosing item, or a total length below the head length, fail as a short read.
  void Read(CONTAINER::IBlockSource& source, uint64_t limit);
};

}  // namespace ZDAL::AIDA::BAF
