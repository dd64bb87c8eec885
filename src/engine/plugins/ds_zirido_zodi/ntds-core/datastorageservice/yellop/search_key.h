#pragma once

#include <cstdint>

namespace Yellop {

// One search criterion of a block: absent, a wildcard, or a 32-bit value.
struct SearchKey {
  enum class State : uint8_t { Absent, Wildcard, Value };

  State state = State::Absent;
  uint32_t value = 0;

  static SearchKey Absent() { return {}; }
  static SearchKey Wildcard() { return {State::Wildcard, 0}; }
  static SearchKey Of(uint32_t v) { return {State::Value, v}; }

  bool IsAbsent() const { return state == State::Absent; }
  bool IsWildcard() const { return state == State::Wildcard; }

  // Whether a block's key `entry` satisfies this query key.
  bool Matches(const SearchKey& entry) const
  {
    if (IsAbsent()) return entry.IsAbsent();
    if (entry.IsAbsent()) return false;
    return IsWildcard() || entry.IsWildcard() || value == entry.value;
  }

  // The equality of the lookup tables: absent only equals absent, a wildcard equals any value.
  bool EqualsForLookup(const SearchKey& other) const
  {
    if (IsAbsent() || other.IsAbsent()) return IsAbsent() == other.IsAbsent();
    return IsWildcard() || other.IsWildcard() || value == other.value;
  }

  bool operator==(const SearchKey& other) const { return state == other.state && value == other.value; }
};

}  // namespace Yellop
