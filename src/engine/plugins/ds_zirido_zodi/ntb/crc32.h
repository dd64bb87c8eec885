#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ZDAL::NTB {

// CRC-32/MPEG-2: polynomial 0x04C11DB7, most significant bit first, register starting at
// 0xFFFFFFFF, no reflection and no final XOR. The check value of "123456789" is 0x0376E6E7.
class CCrc32 {
public:
  CCrc32() { Init(); }
  // Sets the current value to 0xFFFFFFFF.
  void Init() { m_value = 0xFFFFFFFFu; }
  // The CRC of `length` bytes, the register starting from 0xFFFFFFFF.
  uint32_t Compute(const void* bytes, size_t length);
  uint32_t GetValue() const { return m_value; }

private:
  // The table of the polynomial, built once for the process.
  static const std::array<uint32_t, 256>& Table();

  uint32_t m_value = 0xFFFFFFFFu;
};

}  // namespace ZDAL::NTB
