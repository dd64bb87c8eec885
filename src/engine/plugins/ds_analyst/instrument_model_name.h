#pragma once
// The instrument names of the model codes of "MSConfigInfo" and "AcqMethodConfigStm".

#include <cstdint>
#include <string>

namespace raxoeng {

// "API 100" ... "QSTAR Elite System"; the code in decimal for any other code above 0,
// empty for 0 and below.
std::wstring instrumentModelName(int64_t code);

}  // namespace raxoeng
