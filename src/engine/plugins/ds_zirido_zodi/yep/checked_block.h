#pragma once

#include <cstdint>

#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "zfl/binary_reader.h"

namespace ZDAL::AIDA::YEP {

// Reads a data block for decoding. A block whose stored checksum does not match its bytes is
// refused with CDSSException 0xC400003D, so damaged data is never decoded as if sound. Every
// YEP read of a block goes through here.
Yellop::DataBlock ReadCheckedBlock(Yellop::CYellop& container, uint32_t id);
// As ReadCheckedBlock for a caller that needs only the block's header: nothing is inflated
// and the payload is empty.
Yellop::DataBlock ReadCheckedBlockHeader(Yellop::CYellop& container, uint32_t id);

// Reads block `id` checked and decodes its payload as `Record` (which has Read(stream)).
template <typename Record>
void ReadRecordBlock(Yellop::CYellop& container, uint32_t id, Record& out)
{
  const Yellop::DataBlock block = ReadCheckedBlock(container, id);
  ZFL::GENERIC::CBinaryReader reader(block.payload.Bytes().data(), block.payload.GetSize());
  out.Read(reader);
}

}  // namespace ZDAL::AIDA::YEP
