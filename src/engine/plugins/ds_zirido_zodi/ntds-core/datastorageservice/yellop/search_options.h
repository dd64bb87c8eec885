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

// The hash of the lookup tables. Every query that a table is asked with, and every entry it
// holds, carries the type and no wildcard key (queries with a wildcard scan instead), and for
// those the equality is plain equality of type and keys; so the hash takes the type and every
// key's value, and blocks that differ only in a key value (the spectra of one analysis) spread
// over the buckets instead of sharing one.
struct CSearchOptionsHash {
  size_t operator()(const CSearchOptions& options) const
  {
    uint64_t hash = options.type;
    for (const SearchKey& key : options.keys) {
      const uint64_t part = key.IsAbsent() ? 0x9E3779B9u : key.IsWildcard() ? 0x7F4A7C15u : key.value;
      hash = (hash ^ part) * 0x100000001B3ull;
    }
    return static_cast<size_t>(hash ^ (hash >> 32));
  }
};

}  // namespace Yellop
