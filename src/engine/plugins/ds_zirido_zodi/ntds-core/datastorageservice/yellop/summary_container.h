#pragma once

#include <cstdint>

#include "zfl/binary.h"

namespace Yellop {

// Many small blocks as one array: count records, each a u32 length and that many bytes.
struct CSummaryContainer {
  uint32_t count = 0;
  ZDAL::ZFL::GENERIC::CBinary buffer;
};

}  // namespace Yellop
