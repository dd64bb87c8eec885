#pragma once
// The line model of the string-vector stream: its content is split at LF only; a final piece
// without LF is a line, a final LF opens no further line, an empty content has none.

#include "platform/win/win_types.h"

#include <cstdint>
#include <string_view>

namespace streamkit {

// The number of lines of `content`, counted in 64 bits.
uint64_t countLines(std::string_view content);

// The number of lines of `content` as the length of the array that Vector returns; more lines
// than an array can hold (ULONG) are refused with E_INVALIDARG.
ULONG vectorLength(std::string_view content);

}  // namespace streamkit
