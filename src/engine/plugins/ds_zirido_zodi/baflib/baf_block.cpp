/*
 * Decodes the numeric fields of a block's fixed part and gives the length of that part for each
 * resource type. The accessors all go through LittleEndian, which builds values byte by byte and
 * so depends on neither host byte order nor alignment. FixedPartSize decides how many bytes
 * ReadBlock loads, and with that which offsets can yield stored data.
 */
#include "baflib/baf_block.h"

#include <cstring>

namespace ZDAL::AIDA::BAF {

namespace {

uint64_t LittleEndian(const std::vector<uint8_t>& bytes, size_t offset, size_t width)
{
  if (offset + width > bytes.size()) return 0;
  uint64_t value = 0;
  // Goes from the highest byte down: bytes 34 12 (hex) at width 2 give 0x12, then 0x1234.
  for (size_t i = width; i > 0; --i) value = (value << 8) | bytes[offset + i - 1];
  return value;
}

}  // namespace

uint8_t CBafBlock::U8(size_t offset) const { return static_cast<uint8_t>(LittleEndian(fixed, offset, 1)); }
uint16_t CBafBlock::U16(size_t offset) const { return static_cast<uint16_t>(LittleEndian(fixed, offset, 2)); }
uint32_t CBafBlock::U32(size_t offset) const { return static_cast<uint32_t>(LittleEndian(fixed, offset, 4)); }
uint64_t CBafBlock::U64(size_t offset) const { return LittleEndian(fixed, offset, 8); }

float CBafBlock::F32(size_t offset) const
{
  const uint32_t bits = U32(offset);
  float value;
  // Copies the bit pattern; a cast would convert the integer's numeric value instead.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t FixedPartSize(uint16_t type)
{
  switch (type) {
  case 0x0001: case 0x0002: case 0x0005: case 0x0006: case 0x0011: case 0x0012: case 0x0013:
    return 16;
  case 0x0008: case 0x000D: case 0x000E: case 0x0021: case 0x0022: case 0x0023: case 0x2001: case 0x7004:
    return 20;
  case 0x0009: return 36;
  case 0x000A: return 64;
  case 0x0024: case 0x2002: return 40;
  case 0x1001: return 44;
  case 0x1002: return 52;
  case 0x3001: return 60;
  case 0x3002: case 0x4003: case 0x5001: case 0x5002: case 0x5003: return 12;
  case 0x3003: return 64;
  case 0x4001: return 76;
  case 0x4002: return 36;
  case 0x4004: case 0x6001: case 0x7001: case 0x7003: return 28;
  // Here U16(16) still reads stored data, but U32(16) would need 20 bytes and gives 0.
  case 0x7002: return 18;
  default: return 8;
  }
}

}  // namespace ZDAL::AIDA::BAF
