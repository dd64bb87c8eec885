#pragma once

#include <cstdint>
#include <string>

namespace PAL {

// `value` in lower-case hexadecimal without leading zeros ("0" for 0).
std::wstring hexText(uint32_t value);

}  // namespace PAL
