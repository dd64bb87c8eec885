#pragma once

#include <cstddef>
#include <cstdint>

#include "ntds-core/datastorageservice/yellop/dir_entry.h"

namespace Yellop {

// A query over the blocks of a container, and the key of the lookup tables.
struct CSearchOptions {
  bool useType = false;
  bool useKeys = false;
  bool includeHidden = false;
  uint32_t type = kTypeNone;
  SearchKey keys[kKeyCount];

  static CSearchOptions Of(uint32_t type, const SearchKey (&keys)[kKeyCount], bool includeHidden = false)
  {
    CSearchOptions options;
    options.useType = true;
    options.useKeys = true;
    options.includeHidden = includeHidden;
    options.type = type;
    for (uint32_t k = 0; k < kKeyCount; ++k) options.keys[k] = keys[k];
    return options;
  }

  // The query under which an entry is stored in the lookup tables.
  static CSearchOptions ForEntry(const DirEntry& entry)
  {
    CSearchOptions options;
    options.useType = options.useKeys = true;
    options.type = entry.type;
    for (uint32_t k = 0; k < kKeyCount; ++k) options.keys[k] = entry.Key(k);
    return options;
  }

  bool HasWildcard() const
  {
    for (const SearchKey& key : keys)
      if (key.IsWildcard()) return true;
    return false;
  }

  bool KeysMatch(const DirEntry& entry) const
  {
    for (uint32_t k = 0; k < kKeyCount; ++k)
      if (!keys[k].Matches(entry.Key(k))) return false;
    return true;
  }

  bool operator==(const CSearchOptions& other) const
  {
    if (useKeys && other.useKeys) {
      for (uint32_t k = 0; k < kKeyCount; ++k)
        if (!keys[k].EqualsForLookup(other.keys[k])) return false;
    }
    return !(useType && other.useType) || type == other.type;
  }
};

// Agrees with CSearchOptions equality: equal queries may differ in their switches and in
// wildcard values, so only the type and which keys are absent enter the hash.
struct CSearchOptionsHash {
  size_t operator()(const CSearchOptions& options) const
  {
    size_t hash = options.type;
    for (const SearchKey& key : options.keys) hash = hash * 3 + (key.IsAbsent() ? 1 : 0);
    return hash;
  }
};

}  // namespace Yellop
