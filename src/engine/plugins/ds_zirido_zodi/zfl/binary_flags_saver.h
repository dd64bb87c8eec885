#pragma once

#include <cstdint>

#include "zfl/binary_base.h"

namespace ZDAL::ZFL::GENERIC {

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
