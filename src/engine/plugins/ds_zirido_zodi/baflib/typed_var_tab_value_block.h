#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "baflib/var_tab_header.h"

namespace ZDAL::AIDA::BAF {

// A typed table of T = int32_t (0x0011, 0x0021), double (0x0012, 0x0022) or std::string
// (0x0013, 0x0023): entries {u16 size, u16 key, u16 count n, byte array flag, byte
// reserved, n values}; texts are n NUL-ended strings, kept empty when the number found
// differs from n.
template <typename T>
class TypedVarTabValueBlock {
public:
  struct Entry {
    uint16_t key = 0;
    uint16_t count = 0;
    uint8_t arrayFlag = 0;
    std::vector<T> values;
  };

  void Read(CONTAINER::IBlockSource& source, uint16_t type);
  const VarTabHeader& Header() const { return m_header; }
  const std::vector<Entry>& Entries() const { return m_entries; }

private:
  VarTabHeader m_header;
  std::vector<Entry> m_entries;
};

extern template class TypedVarTabValueBlock<int32_t>;
extern template class TypedVarTabValueBlock<double>;
extern template class TypedVarTabValueBlock<std::string>;

}  // namespace ZDAL::AIDA::BAF
