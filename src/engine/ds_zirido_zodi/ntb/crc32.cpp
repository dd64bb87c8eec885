/*
 * Computes a table-driven CRC-32, highest bit first, starting from all ones and without a final
 * inversion. Init fills the table that Compute reads, so it must run first; each Compute starts
 * afresh.
 */
#include "ntb/crc32.h"

namespace ZDAL::NTB {

void CCrc32::Init()
{
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
    m_table[i] = value;
  }
  m_value = 0xFFFFFFFFu;
}

uint32_t CCrc32::Compute(const void* bytes, size_t length)
{
  const auto* data = static_cast<const unsigned char*>(bytes);
  uint32_t value = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) value = (value << 8) ^ m_table[(data[i] ^ (value >> 24)) & 0xFFu];
  m_value = value;
  return value;
}

}  // namespace ZDAL::NTB
