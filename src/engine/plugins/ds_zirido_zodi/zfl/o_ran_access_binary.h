#pragma once

#include <cstdint>

#include "zfl/o_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// An output stream that knows its size and can move (origins as for IRanAccessBinary).
class ORanAccessBinary : public OBinaryBase {
public:
  virtual uint64_t GetPosition() const = 0;
  virtual void Seek(int32_t origin, int64_t offset) = 0;
  virtual uint64_t GetSize() const = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
