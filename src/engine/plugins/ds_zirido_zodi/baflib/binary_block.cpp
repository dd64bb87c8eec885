/*
 * Reads one length-prefixed record, checking the head against the limit first and the stored total
 * next, before the data is allocated.
 */
#include "baflib/binary_block.h"

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint32_t kHeadSize = 24;

}  // namespace

void BinaryBlock::Read(CONTAINER::IBlockSource& source, uint64_t limit)
{
  const uint64_t start = source.Tell();
  RequireInside(start, kHeadSize, limit);
  head.assign(kHeadSize, 0);
  ReadExact(source, head.data(), kHeadSize);
  const uint16_t total = LoadU16(head.data());
  const uint16_t headLength = LoadU16(head.data() + 2);
  if (total < headLength || total < kHeadSize) FailIncomplete();
  RequireInside(start, total, limit);
  data.assign(total - headLength, 0);
  // Data starts at the stored head length, which may exceed 24: total 40 and head length 32 give 8
  // bytes from start + 32.
  source.Seek(start + headLength);
  // An empty read is skipped because ReadExact fails on it for some sources.
  if (!data.empty()) ReadExact(source, data.data(), data.size());
  source.Seek(start + total);
}

}  // namespace ZDAL::AIDA::BAF
