#pragma once

#include <cstdint>

#include "ntds-core/datastorageservice/yellop/search_key.h"
#include "ntds-core/datastorageservice/yellop/yellop_format.h"

namespace Yellop {

// One directory entry: where a block is and what it is, its keys packed as flags (bit k for
// an absent key k+1, bit 8+k for a wildcard) and five values.
struct DirEntry {
  uint32_t type = 0;
  uint32_t position = 0;
  uint32_t id = 0;
  uint32_t attributes = 0;
  uint32_t keyFlags = 0x1F;
  uint32_t keys[kKeyCount] = {};
  uint32_t length = 0;

  static constexpr uint32_t kStoredSize = 44;

  SearchKey Key(uint32_t k) const
  {
    if ((keyFlags >> k & 1u) != 0) return SearchKey::Absent();
    if ((keyFlags >> (8 + k) & 1u) != 0) return SearchKey::Wildcard();
    return SearchKey::Of(keys[k]);
  }

  void SetKey(uint32_t k, const SearchKey& key)
  {
    keyFlags &= ~((1u << k) | (1u << (8 + k)));
    keys[k] = 0;
    if (key.IsAbsent()) keyFlags |= 1u << k;
    else if (key.IsWildcard()) keyFlags |= 1u << (8 + k);
    else keys[k] = key.value;
  }

  bool IsHidden() const { return (attributes & kHiddenAttribute) != 0; }
};

}  // namespace Yellop
