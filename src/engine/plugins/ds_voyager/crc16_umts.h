#pragma once
// CRC-16 with polynomial 0x8005, initial value 0, no reflection and no final XOR
// (the UMTS parameter set; 0xFEE8 for the ASCII bytes "123456789"). Every checksum of the
// T2D format uses it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace raxoeng {

class Crc16Umts {
public:
    Crc16Umts();
    uint16_t compute(const uint8_t* data, std::size_t length) const;

private:
    std::array<uint16_t, 256> m_table;
};

}  // namespace raxoeng
