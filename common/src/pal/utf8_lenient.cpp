/*
 * Converts text and file names between UTF-8 and UTF-16 units without ever reporting an error, and
 * prepares them for display. Both directions share the same helpers: decodeOne reads a sequence,
 * appendUtf16 and appendUtf8 write a character. Plain text loses ill-formed input to U+FFFD, while
 * file names carry each such byte as a unit in U+DC80-U+DCFF. The display functions rely on that
 * range to tell a raw byte from a character.
 */
#include "pal/utf8_lenient.h"
#include "pal/shown_name.h"

#include <cstdint>

namespace PAL {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Above 0xFFFF the value becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
// bits 0x3D give D83D and lower ten bits 0x200 give DE00.
void appendUtf16(std::wstring& out, char32_t cp)
{
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
    return;
  }
  cp -= 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
}

// Decodes one sequence at `i`, advancing `i`; kReplacement for an ill-formed one.
char32_t decodeOne(const std::string& s, size_t& i)
{
  const unsigned char lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // C0 and C1 could only start overlong forms of values below 0x80, and F5 upwards would pass
  // 0x10FFFF, so these leads fall through to the replacement.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return kReplacement;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The byte that breaks the sequence is not consumed and is decoded afresh: C3 41 gives U+FFFD
    // and then "A".
    if ((c & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  // `min` rejects overlong forms, as E0 80 80, which yields 0. F4 90 80 80 yields 0x110000 and
  // fails the upper bound.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

// Expects a value up to 0x10FFFF that is no surrogate; callers replace others first. 0x20AC takes
// the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::wstring utf8ToWideLenient(const std::string& text)
{
  std::wstring out;
  // Enough for the whole result: no sequence yields more units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) appendUtf16(out, decodeOne(text, i));
  return out;
}

std::string wideToUtf8Lenient(const std::wstring& text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the low 16 bits of an element count, as wchar_t may be wider than a UTF-16 unit.
    const char32_t unit = static_cast<char32_t>(text[i]) & 0xFFFF;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    const bool lone = unit >= 0xD800 && unit <= 0xDFFF;
    appendUtf8(out, lone ? kReplacement : unit);
  }
  return out;
}

std::wstring fileNameToWide(const std::string& bytes)
{
  std::wstring out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t start = i;
    const char32_t cp = decodeOne(bytes, i);
    // U+FFFD stands in the bytes itself only as its own well-formed sequence.
    if (cp == kReplacement && bytes.compare(start, i - start, "\xEF\xBF\xBD") != 0) {
      // Decoding fails only on a lead of 0x80 or more, so the unit lies in U+DC80-U+DCFF; byte E9
      // becomes U+DCE9.
      out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(bytes[start])));
      // decodeOne may have consumed several bytes, but only the first is recorded here. Going back
      // keeps the rest: E2 82 41 becomes DCE2, DC82, 0041.
      i = start + 1;
      continue;
    }
    appendUtf16(out, cp);
  }
  return out;
}

std::string fileNameToBytes(const std::wstring& name)
{
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const char32_t unit = static_cast<char32_t>(name[i]);
    // Pairs are tested before byte units, because the low half of a real pair may itself lie in
    // U+DC80-U+DCFF.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size()) {
      const char32_t low = static_cast<char32_t>(name[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (unit >= 0xDC80 && unit <= 0xDCFF) {
      out.push_back(static_cast<char>(unit - 0xDC00));
      continue;
    }
    const bool unusable = (unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF;
    appendUtf8(out, unusable ? kReplacement : unit);
  }
  return out;
}

// `index` must not exceed the length of the name.
bool isFileNameByteUnit(const std::wstring& name, size_t index)
{
  const char32_t unit = static_cast<char32_t>(name[index]);
  if (unit < 0xDC80 || unit > 0xDCFF) return false;
  if (index == 0) return true;
  const char32_t before = static_cast<char32_t>(name[index - 1]);
  return before < 0xD800 || before > 0xDBFF;
}

// Byte units turn back into raw bytes, which the lenient decoder then replaces. A cut sequence can
// shrink to one mark: DCE2 DC82 at the end of a name shows a single U+FFFD.
std::wstring fileNameForDisplay(const std::wstring& name)
{
  return utf8ToWideLenient(fileNameToBytes(name));
}

bool isLineControl(wchar_t unit)
{
  const uint32_t code = static_cast<uint32_t>(unit);
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

// All of these except U+061C are in drawsNothing as well.
bool isBidiControl(wchar_t unit)
{
  const uint32_t code = static_cast<uint32_t>(unit);
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
         code == 0x200F || code == 0x061C;
}

// Takes a whole code point, so a surrogate pair must be joined before the call.
bool drawsNothing(uint32_t code)
{
    // The default-ignorable characters (a soft hyphen, the zero-width characters, the word
    // joiner and invisible operators, the byte order mark, the variation selectors, the Hangul
    // fillers, the tags), unassigned ones among them included: a font draws none of them.
    return code == 0x00AD || code == 0x034F || code == 0x115F || code == 0x1160 || code == 0x17B4 || code == 0x17B5 ||
           (code >= 0x180B && code <= 0x180F) || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) || code == 0x3164 ||
           (code >= 0xFE00 && code <= 0xFE0F) || code == 0xFEFF || code == 0xFFA0 || (code >= 0xFFF0 && code <= 0xFFF8) ||
           (code >= 0x1BCA0 && code <= 0x1BCA3) || (code >= 0x1D173 && code <= 0x1D17A) ||
           (code >= 0xE0000 && code <= 0xE0FFF);
}

namespace {

// Writes exactly `digits` digits, highest first and padded with zeros: 0x85 with 4 gives 0085.
void appendHex(std::wstring& out, uint32_t code, int digits)
{
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 0xF]);
}

}  // namespace

std::wstring oneLineText(const std::wstring& text, LineControls form)
{
    std::wstring out;
    out.reserve(text.size());
    const bool escaped = form == LineControls::kEscaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (!escaped) {
            // One unit for one unit, so the blank form keeps the length of the text.
            out.push_back(isLineControl(unit) ? L' ' : unit);
            continue;
        }
        if (unit == L'\\') {
            out += L"\\\\";
            continue;
        }
        uint32_t code = static_cast<uint32_t>(unit);
        std::size_t units = 1;
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        // The pair is joined so that characters above U+FFFF can be tested: DB40 DC01 is 0xE0001,
        // which draws nothing and comes out as \U000E0001.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            units = 2;
        }
        const bool loneSurrogate = units == 1 && code >= 0xD800 && code <= 0xDFFF;
        if (!isLineControl(unit) && !isBidiControl(unit) && !drawsNothing(code) && !loneSurrogate) {
            out.append(text, i, units);
            i += units - 1;
            continue;
        }
        // A C0 control and DEL as "\xHH" (as a byte of that value, which it is); every other
        // character as "\uHHHH" or "\UHHHHHHHH", never as "\xHH": that is the form of a byte
        // that is no UTF-8, and the control U+0085 is not the byte 0x85.
        if (code < 0x80) {
            out += L"\\x";
            appendHex(out, code, 2);
        } else if (code <= 0xFFFF) {
            out += L"\\u";
            appendHex(out, code, 4);
        } else {
            out += L"\\U";
            appendHex(out, code, 8);
        }
        i += units - 1;
    }
    return out;
}

std::wstring shownName(const std::wstring& text)
{
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  out.reserve(text.size());
  std::size_t start = 0;
  // Runs one step past the last unit so that the final stretch is written too.
  for (std::size_t index = 0; index <= text.size(); ++index) {
    if (index < text.size() && !isFileNameByteUnit(text, index)) continue;
    out += oneLineText(text.substr(start, index - start), LineControls::kEscaped);
    if (index == text.size()) break;
    const uint32_t byte = static_cast<uint32_t>(text[index]) - 0xDC00;
    out += L"\\x";
    out.push_back(kHex[(byte >> 4) & 0xF]);
    out.push_back(kHex[byte & 0xF]);
    start = index + 1;
  }
  return out;
}

// Escapes byte units alone; backslashes and controls pass unchanged, so unlike shownName the
// result can be ambiguous or span lines.
std::wstring shownBytes(const std::wstring& text)
{
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (!isFileNameByteUnit(text, index)) {
      out.push_back(text[index]);
      continue;
    }
    const uint32_t byte = static_cast<uint32_t>(text[index]) - 0xDC00;
    out += L"\\x";
    out.push_back(kHex[(byte >> 4) & 0xF]);
    out.push_back(kHex[byte & 0xF]);
  }
  return out;
}

}  // namespace PAL
