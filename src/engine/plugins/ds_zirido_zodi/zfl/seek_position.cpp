#include "zfl/seek_position.h"

#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

bool SeekPosition(uint64_t position, uint64_t size, int32_t origin, int64_t offset, uint64_t& result)
{
  // Positions and sizes stay far below 2^62, so the arithmetic below cannot overflow for
  // offsets inside that range; larger offsets are outside every buffer anyway.
  constexpr int64_t kLimit = int64_t{1} << 62;
  if (origin < 0 || origin > 2) return false;
  if (offset > kLimit || offset < -kLimit) throw CZflSuppException(24);
  int64_t wanted = 0;
  if (origin == 0) wanted = offset;
  if (origin == 1) wanted = static_cast<int64_t>(position) + offset;
  if (origin == 2) wanted = static_cast<int64_t>(size) - offset;
  if (wanted < 0 || static_cast<uint64_t>(wanted) > size) throw CZflSuppException(24);
  result = static_cast<uint64_t>(wanted);
  return true;
}

}  // namespace ZDAL::ZFL::GENERIC
