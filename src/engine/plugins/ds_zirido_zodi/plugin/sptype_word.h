#pragma once

#include <cstddef>
#include <string>

namespace raxoeng {

// How much of the "SPTYPE" file is read for its word: the words it holds are a few letters.
constexpr size_t kSptypeHeadBytes = 256;

// The first whitespace-delimited word of the "SPTYPE" file of an XMASS acquisition
// directory (the file name in any letter case; CR LF read as LF), looked for in its first
// kSptypeHeadBytes bytes only (a longer word is cut there); empty when they hold none. A file
// that cannot be opened is AppError 0x8004081A "Failed to open SPTYPE file".
std::string ReadSptypeWord(const std::wstring& directory);

}  // namespace raxoeng
