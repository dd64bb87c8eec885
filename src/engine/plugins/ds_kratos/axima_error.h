#pragma once
// The failures of the Axima readers that are not tied to one reader: a data file whose
// counts, offsets or lengths do not fit the file (AppError 0x80040870 / 0xC8020070, the
// path and what was wrong), and a text of a data file that cannot be used to find other
// files (AppError 0x80040871 / 0xC8020071, the text and the path).

#include <cstdint>
#include <string>

namespace raxoeng {

[[noreturn]] void throwAximaDamaged(const std::wstring& path, const std::wstring& what, int32_t line,
                                    const char* source);
[[noreturn]] void throwAximaUnusableText(const std::wstring& text, const std::wstring& path, int32_t line,
                                         const char* source);

// Each byte of a data file's text as one character (the single-byte "C" locale of the
// instrument's software): never fails, whatever the bytes.
std::wstring aximaBytesToWide(const std::string& bytes);

}  // namespace raxoeng
