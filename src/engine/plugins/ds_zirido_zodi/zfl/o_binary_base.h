#pragma once

#include <cstdint>

#include "zfl/binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// An output byte stream: Write puts n bytes at the position and moves past them.
class OBinaryBase : public virtual BinaryBase {
public:
  virtual void Write(const void* source, uint32_t count) = 0;
  ~OBinaryBase() override = default;
};

}  // namespace ZDAL::ZFL::GENERIC
