#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zfl/o_ran_access_binary.h"

namespace ZDAL::ZFL::GENERIC {

// A growable byte vector written at a position. Writing past the end grows the bytes to
// exactly position + count (zero-filled); writing inside overwrites.
class OHeapBinary : public ORanAccessBinary {
public:
  OHeapBinary() = default;
  OHeapBinary(const OHeapBinary& other);
  OHeapBinary& operator=(const OHeapBinary& other);
  // As the copies, taking the other's bytes; it is left empty at position 0.
  OHeapBinary(OHeapBinary&& other) noexcept;
  OHeapBinary& operator=(OHeapBinary&& other) noexcept;

  void Write(const void* source, uint32_t count) override;
  uint64_t GetPosition() const override { return m_position; }
  void Seek(int32_t origin, int64_t offset) override;
  uint64_t GetSize() const override { return m_bytes.size(); }

  // Byte count n (growth zero-filled); a position beyond it is lowered to n.
  void Resize(uint64_t count);
  // Frees the bytes; position 0.
  void Clear();
  // Capacity of at least n; growth goes to the larger of n and twice the capacity + 8192.
  void Reserve(uint64_t count);
  // The first byte; an empty buffer throws CZflSuppException 20.
  uint8_t* GetData();
  const uint8_t* GetData() const;
  // The bytes themselves, empty or not.
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  // Same byte count and same bytes; positions and flags do not count.
  bool operator==(const OHeapBinary& other) const { return m_bytes == other.m_bytes; }
  bool operator!=(const OHeapBinary& other) const { return !(*this == other); }

protected:
  // Replaces the bytes and sets the position (used when a whole buffer is read at once).
  void TakeBytes(std::vector<uint8_t>&& bytes, uint64_t position);
  // Appends bytes at the end without moving the position.
  void AppendBytes(const uint8_t* source, size_t count) { m_bytes.insert(m_bytes.end(), source, source + count); }

private:
  std::vector<uint8_t> m_bytes;
  uint64_t m_position = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
