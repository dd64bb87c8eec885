/*
 * Copies text unit by unit between the parser's 16-bit strings and std::wstring, without joining
 * surrogate pairs.
 */
#include "xml_utils/xml_char.h"

namespace xmlu {

std::wstring toWide(const XMLCh* text)
{
  if (text == nullptr) return std::wstring();
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return toWide(text, length);
}

// Does not stop at a NUL, so `length` must stay within the caller's buffer.
std::wstring toWide(const XMLCh* text, std::size_t length)
{
  std::wstring result;
  if (text == nullptr) return result;
  result.resize(length);
  for (std::size_t i = 0; i < length; ++i) result[i] = static_cast<wchar_t>(text[i]);
  return result;
}

std::u16string toXmlCh(const std::wstring& text)
{
  std::u16string result(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Keeps only the low 16 bits, so each element must already be a UTF-16 unit: 0x1F600 in one
    // wchar_t would come out as 0xF600.
    result[i] = static_cast<char16_t>(text[i]);
  }
  return result;
}

}  // namespace xmlu
