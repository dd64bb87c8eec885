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

// A text table (0x0002 plain, 0x000E extended): entries {u16 size, u16 key, u16 length,
// u16 reserved, text}, the next at entry start + size.
class VarTabStringBlock {
public:
  void Read(CONTAINER::IBlockSource& source, uint16_t type);
  const VarTabHeader& Header() const { return m_header; }
  const std::vector<std::pair<uint16_t, std::string>>& Texts() const { return m_texts; }

private:
  VarTabHeader m_header;
  std::vector<std::pair<uint16_t, std::string>> m_texts;
};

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
