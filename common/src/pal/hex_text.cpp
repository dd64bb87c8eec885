/*
 * Peels off four bits at a time, putting each digit in front: 47 gives "f", then "2f".
 */
#include "pal/hex_text.h"

namespace PAL {

std::wstring hexText(uint32_t value)
{
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

}  // namespace PAL
