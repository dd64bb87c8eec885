#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "baflib/var_tab_header.h"

namespace ZDAL::AIDA::BAF {

// A value table (0x0001 plain, 0x000D extended): 10-byte records {u16 key, 8 value bytes};
// the value is an int32 in its first four bytes or a double, as the key's type says.
class VarTabValueBlock {
public:
  struct Value {
    uint16_t key = 0;
    std::array<uint8_t, 8> bytes{};
    int32_t AsInt() const;
    double AsDouble() const;
  };

  void Read(CONTAINER::IBlockSource& source, uint16_t type);
  const VarTabHeader& Header() const { return m_header; }
  const std::vector<Value>& Values() const { return m_values; }

private:
  VarTabHeader m_header;
  std::vector<Value> m_values;
};

}  // namespace ZDAL::AIDA::BAF
