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

// An output stream that knows its size and can move (origins as for IRanAccessBinary).
class ORanAccessBinary : public OBinaryBase {
public:
  virtual uint64_t GetPosition() const = 0;
  virtual void Seek(int32_t origin, int64_t offset) = 0;
  virtual uint64_t GetSize() const = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
