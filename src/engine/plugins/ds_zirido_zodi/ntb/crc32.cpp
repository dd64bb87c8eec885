/*
 * Computes a table-driven checksum of a whole buffer; each Compute starts afresh, so data cannot
 * be fed in pieces.
 */
#include "ntb/crc32.h"

namespace ZDAL::NTB {

const std::array<uint32_t, 256>& CCrc32::Table()
{
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t value = i << 24;
      for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
      entries[i] = value;
    }
    return entries;
  }();
  return table;
}

uint32_t CCrc32::Compute(const void* bytes, size_t length)
{
  const auto* data = static_cast<const unsigned char*>(bytes);
  const std::array<uint32_t, 256>& table = Table();
  uint32_t value = 0xFFFFFFFFu;
  // The register's top byte, mixed with the data byte, picks the entry that stands for eight
  // single-bit steps.
  for (size_t i = 0; i < length; ++i) value = (value << 8) ^ table[(data[i] ^ (value >> 24)) & 0xFFu];
  m_value = value;
  return value;
}

}  // namespace ZDAL::NTB
