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

}  // namespace ZDAL::ZFL::GENERIC
