#pragma once

#include <cstdint>

namespace ZDAL::ZFL::GENERIC {

// The position that a Seek asks for, computed in 64 bits. Returns false for an origin other
// than 0, 1 and 2 (the position stays); throws CZflSuppException 24 for a result outside
// 0..size.
bool SeekPosition(uint64_t position, uint64_t size, int32_t origin, int64_t offset, uint64_t& result);

}  // namespace ZDAL::ZFL::GENERIC
