#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"
#include "baflib/binary_block.h"

namespace ZDAL::AIDA::BAF {

// The instrument information (block 0x0024): two numbers, three texts and data items that
// are kept but not offered.
class CInstrumentInfoImpl {
public:
  void Read(CONTAINER::IBlockSource& source);

  void GetText0(std::string& out) const { out = m_texts[0]; }
  void GetInstrumentName(std::string& out) const { out = m_texts[1]; }
  void GetText2(std::string& out) const { out = m_texts[2]; }
  uint32_t GetFirstInstrumentNumber() const { return m_fixed.U32(8); }
  uint32_t GetSecondInstrumentNumber() const { return m_fixed.U32(12); }
  const std::vector<BinaryBlock>& DataItems() const { return m_items; }

private:
  CBafBlock m_fixed;
  std::vector<std::string> m_texts = std::vector<std::string>(3);
  std::vector<BinaryBlock> m_items;
  std::recursive_mutex m_lock;
};

}  // namespace ZDAL::AIDA::BAF
