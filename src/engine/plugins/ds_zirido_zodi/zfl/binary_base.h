#pragma once

#include <cstdint>

namespace ZDAL::ZFL::GENERIC {

// Format flags shared by every stream object (a virtual base, so one word per object).
enum BinaryFlag : uint32_t {
  kBinaryStorage32 = 1,     // 32-bit storage: counts take 4 bytes (every new stream)
  kBinaryStorage64 = 2,     // 64-bit storage: counts take 8 bytes with a zero upper half
  kBinaryTupleMarkers = 4,  // each stored pair is preceded by the tuple magic number
  kBinaryEnhancedMark = 8,  // set by the enhanced MS/MS serialisers while they work
};

class BinaryBase {
public:
  virtual ~BinaryBase() = default;

  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  bool HasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }

protected:
  BinaryBase() = default;
  BinaryBase(const BinaryBase&) = default;
  BinaryBase& operator=(const BinaryBase&) = default;

private:
  uint32_t m_flags = kBinaryStorage32;
};

}  // namespace ZDAL::ZFL::GENERIC
