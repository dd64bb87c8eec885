#pragma once

#include <cstdint>
#include <vector>

#include "aidacontainer/i_block_source.h"
#include "ntb/crc32.h"

namespace ZDAL::AIDA::CONTAINER {

// An in-memory byte buffer with a read position and a CRC-32/MPEG-2 engine. The framed
// reader fills it from a file and reads blocks out of it as from a file. Reset empties it
// (keeping its capacity), puts the position at 0 and the CRC value back to 0xFFFFFFFF. The
// storage only grows: a fill reuses it without clearing bytes that the file overwrites.
class CRCBufferAccess : public IBlockSource {
public:
  explicit CRCBufferAccess(size_t reserved) { m_bytes.reserve(reserved); }

  void Reset();
  // Replaces the content by `count` bytes read from `source`; false when fewer were there.
  bool Fill(IBlockSource& source, uint64_t count);
  // The checksum of the whole content.
  uint32_t ComputeCrc();
  // The content: Length() bytes.
  const uint8_t* Data() const { return m_bytes.data(); }

  uint64_t Read(void* destination, uint64_t count) override;
  uint64_t Tell() override { return m_position; }
  void Seek(uint64_t position) override { m_position = position; }
  uint64_t Length() override { return m_size; }
  bool RefusesEmptyRead() const override { return true; }

private:
  std::vector<uint8_t> m_bytes;
  uint64_t m_size = 0;
  uint64_t m_position = 0;
  NTB::CCrc32 m_crc;
};

}  // namespace ZDAL::AIDA::CONTAINER
