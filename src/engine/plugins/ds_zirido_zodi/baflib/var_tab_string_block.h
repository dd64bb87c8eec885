#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "baflib/var_tab_header.h"

namespace ZDAL::AIDA::BAF {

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

}  // namespace ZDAL::AIDA::BAF
