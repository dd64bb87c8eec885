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

// Saves a stream's flags on construction and puts them back on destruction, whichever way
// the scope is left.
class CBinaryFlagsSaver {
public:
  explicit CBinaryFlagsSaver(BinaryBase& stream) : m_stream(stream), m_flags(stream.GetFlags()) {}
  ~CBinaryFlagsSaver() { m_stream.SetFlags(m_flags); }
  CBinaryFlagsSaver(const CBinaryFlagsSaver&) = delete;
  CBinaryFlagsSaver& operator=(const CBinaryFlagsSaver&) = delete;

private:
  BinaryBase& m_stream;
  uint32_t m_flags;
};

}  // namespace ZDAL::ZFL::GENERIC
