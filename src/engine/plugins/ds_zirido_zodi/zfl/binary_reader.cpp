/*
 * Puts null checks in front of the IHeapBinary reads: Read throws even for a `count` of 0, while
 * ReadSome answers 0.
 */
#include "zfl/binary_reader.h"

#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

void CBinaryReader::Read(void* destination, uint32_t count)
{
  if (destination == nullptr || Data() == nullptr) throw CZflSuppException(2);
  IHeapBinary::Read(destination, count);
}

uint32_t CBinaryReader::ReadSome(void* destination, uint32_t count)
{
  if (destination == nullptr || Data() == nullptr || count == 0) return 0;
  return IHeapBinary::ReadSome(destination, count);
}

}  // namespace ZDAL::ZFL::GENERIC
