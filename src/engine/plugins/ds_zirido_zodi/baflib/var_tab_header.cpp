/*
 * Reads the header shared by the value tables and checks each entry's head against the table's
 * end. Read must run before the entries are walked, because it places the source at the first one.
 */
#include "baflib/var_tab_header.h"

#include <algorithm>

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

void VarTabHeader::Read(CONTAINER::IBlockSource& source, uint16_t type)
{
  ReadBlock(source, block, type);
  // The last two bytes are swapped for the constructor: bytes 1, 2, 3, 4 are passed as 1, 2, 4, 3.
  if (Extended()) key = READ::ConditionKey(block.U8(16), block.U8(17), block.U8(19), block.U8(18));
  // An empty table's entry offset is neither checked nor followed.
  if (Count() == 0) return;
  RequireInside(block.U32(8), 0, block.Size());
  source.Seek(block.start + block.U32(8));
}

uint16_t VarTabHeader::ReadEntryHead(CONTAINER::IBlockSource& source, uint64_t limit, uint8_t (&head)[kEntryHeadSize])
{
  const uint64_t start = source.Tell();
  RequireInside(start, kEntryHeadSize, limit);
  ReadExact(source, head, kEntryHeadSize);
  const uint16_t size = LoadU16(head);
  if (size < kEntryHeadSize) FailIncomplete();
  RequireInside(start, size, limit);
  return size;
}

uint64_t VarTabHeader::Limit(CONTAINER::IBlockSource& source) const
{
  return std::min<uint64_t>(block.End(), source.Length());
}

}  // namespace ZDAL::AIDA::BAF
