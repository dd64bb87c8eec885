#pragma once

#include <string>

namespace raxoeng {

// A reader's narrow text as wide text, each byte becoming the code unit of the same value
// (the classic locale's widening), so no byte fails.
inline std::wstring ClassicWiden(const std::string& text)
{
  std::wstring wide;
  wide.reserve(text.size());
  for (const char byte : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
  return wide;
}

}  // namespace raxoeng
