#pragma once

#include <cstdint>

#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// An input stream that knows its size and can move: origin 0 is the start, 1 the current
// position, 2 counts back from the end; a result outside 0..size is code 24.
class IRanAccessBinary : public IBinaryBase {
public:
  virtual uint64_t GetPosition() const = 0;
  virtual void Seek(int32_t origin, int64_t offset) = 0;
  virtual uint64_t GetSize() const = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
