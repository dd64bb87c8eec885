#pragma once

namespace halvorn {

// Reads one number as the C library's "%lf" conversion does, whatever the locale: white
// space before it is passed over, a sign may stand before the digits, and reading stops at
// the first character that cannot continue the number. True, with `value` set and `*end`
// (when given) just past the number, when a number was read; false with both unchanged
// otherwise.
bool scanDouble(const char* text, double& value, const char** end);

}  // namespace halvorn
