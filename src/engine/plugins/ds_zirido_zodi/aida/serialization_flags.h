#pragma once

#include "zfl/binary_base.h"

namespace ZDAL::AIDA {

// The flags of a stream while an AIDA value serialises itself: no tuple markers, the
// enhanced mark set. Callers save and restore the flags around it (CBinaryFlagsSaver).
inline void MarkAidaSerialization(ZFL::GENERIC::BinaryBase& stream)
{
  using namespace ZFL::GENERIC;
  stream.SetFlags((stream.GetFlags() & ~uint32_t{kBinaryTupleMarkers}) | kBinaryEnhancedMark);
}

}  // namespace ZDAL::AIDA
