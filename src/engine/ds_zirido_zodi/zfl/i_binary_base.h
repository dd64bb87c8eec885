#pragma once

#include <cstdint>

#include "zfl/binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// An input byte stream.
// - Read copies exactly n bytes or throws CZflSuppException (21 when too few are left).
// - ReadSome copies what is there, up to n bytes, and returns the count.
// - Skip moves on by n bytes, or to the end for 0xFFFFFFFF, stopping at the end.
class IBinaryBase : public virtual BinaryBase {
public:
  static constexpr uint32_t kSkipToEnd = 0xFFFFFFFFu;

  virtual void Read(void* destination, uint32_t count) = 0;
  virtual uint32_t ReadSome(void* destination, uint32_t count) = 0;
  virtual void Skip(uint32_t count) = 0;
  virtual bool AtEnd() const = 0;
  ~IBinaryBase() override = default;
};

// An input stream that knows its size and can move: origin 0 is the start, 1 the current
// position, 2 counts back from the end; a result outside 0..size is code 24.
class IRanAccessBinary : public IBinaryBase {
public:
  virtual uint64_t GetPosition() const = 0;
  virtual void Seek(int32_t origin, int64_t offset) = 0;
  virtual uint64_t GetSize() const = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
