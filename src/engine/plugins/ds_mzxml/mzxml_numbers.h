#pragma once
// Numbers of mzXML attribute and element texts, read like the C library's atoi and atof
// but independent of the locale: leading white space is skipped, an optional sign and the
// longest number that follows are read, anything after it is ignored, and a text without
// a number gives 0. Integers beyond their type's range saturate.

#include <cstdint>
#include <string_view>

namespace raxoeng {

int32_t leadingInt(std::string_view text);
int64_t leadingInt64(std::string_view text);
double leadingDouble(std::string_view text);

}  // namespace raxoeng
