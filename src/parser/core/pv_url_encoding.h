#pragma once

#include <string>

namespace halvorn {

// A copy of `value` fit to be joined into a URL's query: letters, digits and "-", "_", ".",
// "~" stay, and so do the characters of `keep`; every other byte (blanks, "%", "&", "#",
// "+", "=", "?", control characters, non-ASCII bytes, ...) becomes "%" and two upper-case
// hexadecimal digits.
std::string encodeUrlValue(const std::string& value, const char* keep = "");

}  // namespace halvorn
