#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZDAL::AIDA::BAF {

// The version half of every block tag.
constexpr uint16_t kBafVersion = 0xBFA0;

// One block as read: its absolute start and its fixed part (the 8-byte header included).
// Fields are little-endian at offsets from the block's first byte; an accessor past the
// fixed part gives 0. The bytes that no reader interprets are kept.
struct CBafBlock {
  uint64_t start = 0;
  std::vector<uint8_t> fixed;

  uint8_t U8(size_t offset) const;
  uint16_t U16(size_t offset) const;
  uint32_t U32(size_t offset) const;
  uint64_t U64(size_t offset) const;
  // The IEEE single-precision value stored at the offset.
  float F32(size_t offset) const;

  uint32_t Size() const { return U32(0); }
  uint16_t Type() const { return U16(4); }
  uint16_t Version() const { return U16(6); }
  uint64_t End() const { return start + Size(); }
};

// The fixed-part size (header included) of a resource type of the catalogue; 8 for a type
// the reader does not know.
uint32_t FixedPartSize(uint16_t type);

}  // namespace ZDAL::AIDA::BAF
