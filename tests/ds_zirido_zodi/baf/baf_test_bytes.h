#pragma once

// Byte builders for BAF fixtures, written from the block layouts: little-endian fields,
// blocks with their 8-byte header, framed records and companion files.

#include <cstdint>
#include <string>

#include <cstring>
#include <vector>

#include "aidacontainer/i_block_source.h"

namespace baf_test {

inline void PutLe(std::string& out, uint64_t value, int width)
{
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
inline std::string U16(uint16_t v) { std::string s; PutLe(s, v, 2); return s; }
inline std::string U32(uint32_t v) { std::string s; PutLe(s, v, 4); return s; }
inline std::string U64(uint64_t v) { std::string s; PutLe(s, v, 8); return s; }

// A block: size (header + body + tail), type, version, then `body` (the rest of the fixed
// part and anything behind it).
inline std::string Block(uint16_t type, const std::string& body, uint16_t version = 0xBFA0)
{
  return U32(static_cast<uint32_t>(8 + body.size())) + U16(type) + U16(version) + body;
}

// CRC-32/MPEG-2 bit by bit from its definition: polynomial 0x04C11DB7, most significant bit
// first, start 0xFFFFFFFF, no reflection, no final XOR.
inline uint32_t Crc(const std::string& bytes)
{
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// A framed record around `payload`.
inline std::string Framed(const std::string& payload)
{
  return Block(0x5001, U32(static_cast<uint32_t>(payload.size() + 24))) + payload + Block(0x5002, U32(Crc(payload)));
}

inline std::string FileHeader(uint16_t kind, uint32_t version = 0xBFA00005u)
{
  return Block(kind, U32(version) + U64(152) + std::string(8, '\0'));
}

// The 76-byte identification block with GUID bytes 0x10, 0x11, ... at +56.
inline std::string Identification()
{
  std::string guid;
  for (int i = 0; i < 16; ++i) guid.push_back(static_cast<char>(0x10 + i));
  return Block(0x4001, std::string(48, '\0') + guid + std::string(4, '\0'));
}

inline std::string EndIdentifier() { return Block(0x5003, U32(0)); }

// A companion file: framed header, framed identification, `records`, then the end
// identifier when `finished`.
inline std::string CompanionFile(uint16_t kind, const std::string& records, bool finished,
                                 uint32_t version = 0xBFA00005u)
{
  return Framed(FileHeader(kind, version)) + Framed(Identification()) + records + (finished ? EndIdentifier() : "");
}

// An in-memory file source that counts its reads.
class MemorySource : public ZDAL::AIDA::CONTAINER::IBlockSource {
public:
  explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
  uint64_t Read(void* destination, uint64_t count) override
  {
    ++reads;
    const uint64_t left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const uint64_t copied = count < left ? count : left;
    std::memcpy(destination, m_bytes.data() + m_position, copied);
    m_position += copied;
    return copied;
  }
  uint64_t Tell() override { return m_position; }
  void Seek(uint64_t position) override { m_position = position; }
  uint64_t Length() override { return m_bytes.size(); }
  bool RefusesEmptyRead() const override { return false; }
  int reads = 0;

private:
  std::string m_bytes;
  uint64_t m_position = 0;
};

}  // namespace baf_test
