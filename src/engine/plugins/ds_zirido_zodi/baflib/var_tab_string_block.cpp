/*
 * Turns a text table into key and text pairs: the header walks the sized entries, and the callback
 * decodes each one it is handed.
 */
#include "baflib/var_tab_string_block.h"

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

void VarTabStringBlock::Read(CONTAINER::IBlockSource& source, uint16_t type)
{
  m_header.Read(source, type);
  m_texts.clear();
  m_header.ForEachSizedEntry(source, [&](uint64_t start, const uint8_t* head) {
    const std::string text = ReadString(source, start, LoadU16(head), VarTabHeader::kEntryHeadSize, LoadU16(head + 4));
    m_texts.emplace_back(LoadU16(head + 2), text);
  });
}

}  // namespace ZDAL::AIDA::BAF
