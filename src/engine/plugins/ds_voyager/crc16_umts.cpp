/*
 * Computes a 16-bit CRC one byte at a time from a 256-entry table built in the constructor.
 */
#include "crc16_umts.h"

namespace raxoeng {

Crc16Umts::Crc16Umts() {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint16_t reg = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = static_cast<uint16_t>((reg & 0x8000) != 0 ? (reg << 1) ^ 0x8005 : reg << 1);
        m_table[byte] = reg;
    }
}

uint16_t Crc16Umts::compute(const uint8_t* data, std::size_t length) const {
    uint16_t reg = 0;
    // The table index is the register's top byte XORed with the next data byte; empty input gives
    // 0.
    for (std::size_t i = 0; i < length; ++i)
        reg = static_cast<uint16_t>((reg << 8) ^ m_table[((reg >> 8) ^ data[i]) & 0xFF]);
    return reg;
}

}  // namespace raxoeng
