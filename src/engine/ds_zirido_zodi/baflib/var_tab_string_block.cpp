/*
 * Reads a text table: the header gives the entry count and the limit, then each entry's head gives
 * its size, key and text length. Each call replaces the texts of the one before.
 */
#include "baflib/var_tab_string_block.h"

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

void VarTabStringBlock::Read(CONTAINER::IBlockSource& source, uint16_t type)
{
  m_header.Read(source, type);
  m_texts.clear();
  const uint16_t count = m_header.Count();
  const uint64_t limit = m_header.Limit(source);
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t start = source.Tell();
    uint8_t head[VarTabHeader::kEntryHeadSize];
    VarTabHeader::ReadEntryHead(source, limit, head);
    const uint16_t size = LoadU16(head);
    m_texts.emplace_back(LoadU16(head + 2), ReadString(source, start, size, VarTabHeader::kEntryHeadSize, LoadU16(head + 4)));
    // The next entry is found from the size, wherever reading the text stopped.
    source.Seek(start + size);
  }
}

}  // namespace ZDAL::AIDA::BAF
