#pragma once

#include <cstdint>

#include "ntds-core/datastorageservice/yellop/yellop.h"

namespace ZDAL::AIDA::YEP {

// Reads a data block for decoding. A block whose stored checksum does not match its bytes is
// refused with CDSSException 0xC400003D, so damaged data is never decoded as if sound. Every
// YEP read of a block goes through here.
Yellop::DataBlock ReadCheckedBlock(Yellop::CYellop& container, uint32_t id);

}  // namespace ZDAL::AIDA::YEP
