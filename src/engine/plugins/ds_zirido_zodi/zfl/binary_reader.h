#pragma once

#include <cstdint>

#include "zfl/i_heap_binary.h"

namespace ZDAL::ZFL::GENERIC {

// The reader over a CBinary. Unlike its base, any Read into a null destination or from an
// empty range throws code 2, and ReadSome then returns 0.
class CBinaryReader : public IHeapBinary {
public:
  using IHeapBinary::IHeapBinary;

  void Read(void* destination, uint32_t count) override;
  uint32_t ReadSome(void* destination, uint32_t count) override;
};

}  // namespace ZDAL::ZFL::GENERIC
