#pragma once

#include <string>

namespace raxoeng {

// The first whitespace-delimited word of the "SPTYPE" file of an XMASS acquisition
// directory (the file name in any letter case; CR LF read as LF); empty when the file holds
// none. A file that cannot be opened is AppError 0x8004081A "Failed to open SPTYPE file".
std::string ReadSptypeWord(const std::wstring& directory);

}  // namespace raxoeng
