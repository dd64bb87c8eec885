#pragma once

#include <cstdint>

namespace ZODI {

// The key of a parameter definition: one 32-bit parameter id; `Value` names the id's type
// in the definition maps.
template <typename Value>
struct ParameterKey {
  int32_t id = 0;

  bool operator<(const ParameterKey& other) const { return id < other.id; }
  bool operator==(const ParameterKey& other) const { return id == other.id; }
};

}  // namespace ZODI
