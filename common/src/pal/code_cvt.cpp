/*
 * Converts between UTF-16 units and UTF-8 bytes in two layers. The lower routines walk
 * caller-supplied buffers, advance both pointers past each converted character and report the
 * outcome as a CodeCvtResult without throwing. The string functions size their output by an upper
 * bound, run one of those routines, throw with the stopping position on failure and trim the
 * result on success. Since the bounds are large enough for any input, outputExhausted matters only
 * to direct callers of the lower routines.
 */
#include "pal/code_cvt.h"

#include <cstdint>
#include <limits>

#include "pal/str_code_cvt_error.h"

namespace PAL {

namespace {

constexpr char kSource[] = "string";
constexpr std::uint32_t kHighSurrogateFirst = 0xD800;
constexpr std::uint32_t kHighSurrogateLast = 0xDBFF;
constexpr std::uint32_t kLowSurrogateFirst = 0xDC00;
constexpr std::uint32_t kLowSurrogateLast = 0xDFFF;
constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

bool isHighSurrogate(std::uint32_t unit) {
  return unit >= kHighSurrogateFirst && unit <= kHighSurrogateLast;
}

bool isLowSurrogate(std::uint32_t unit) {
  return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast;
}

std::size_t utf8LengthOf(std::uint32_t codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

// `length` must be what utf8LengthOf gives for the code point, as the lead byte's marker bits
// follow from it alone. 0x20AC with length 3 is written as 0xE2 0x82 0xAC.
void writeUtf8(std::uint32_t codePoint, std::size_t length, char* to) {
  auto* out = reinterpret_cast<unsigned char*>(to);
  switch (length) {
    case 1:
      out[0] = static_cast<unsigned char>(codePoint);
      return;
    case 2:
      out[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
      out[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
      return;
    case 3:
      out[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
      out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
      return;
    default:
      out[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
      out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
      out[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
      return;
  }
}

// Expects a sequence that isLegalUtf8 has accepted: nothing is checked here, and the mask table
// ends at length 4. The mask strips the length bits from the lead, and each further byte adds six
// bits.
std::uint32_t decodeUtf8(const unsigned char* seq, std::size_t length) {
  static const unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t value = seq[0] & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (seq[i] & 0x3F);
  return value;
}

std::uint32_t offsetOf(std::ptrdiff_t position) {
  if (position > std::numeric_limits<std::uint32_t>::max()) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(position);
}

// Bytes that the UTF-8 form of `text` takes at most: exact but for surrogates, which count 3
// each (a pair takes 4 for its two units, a lone high surrogate 3).
std::size_t utf8SizeBound(const std::wstring& text) {
  std::size_t size = 0;
  for (const wchar_t unit : text) {
    const auto value = static_cast<std::uint32_t>(unit);
    size += value < 0x80 ? 1 : value < 0x800 ? 2 : 3;
  }
  return size;
}

// Units that the UTF-16 form of `text` takes at most: one per byte that is not a continuation
// byte, two for each four-byte lead. Every unit written stems from a legal sequence, so the
// bound holds for texts that fail part-way as well.
std::size_t utf16SizeBound(const std::string& text) {
  std::size_t size = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The three bytes 0xE2 0x82 0xAC count as one unit, the four bytes 0xF0 0x9F 0x98 0x80 as two.
    size += (byte & 0xC0) != 0x80;
    size += byte >= 0xF0;
  }
  return size;
}

[[noreturn]] void throwCodeCvtError(CodeCvtResult result, std::ptrdiff_t position) {
  if (result == CodeCvtResult::inputExhausted) {
    throw StrCodeCvtError(1, offsetOf(position), 832, kSource);
  }
  // Any result but inputExhausted is reported as illegal input, which relies on the callers having
  // sized the output so that it cannot run out.
  throw StrCodeCvtError(2, offsetOf(position), 847, kSource);
}

}  // namespace

std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

bool isLegalUtf8(const unsigned char* seq, std::size_t length) {
  if (length < 1 || length > 4) return false;
  // The second byte is left out here because its range depends on the lead.
  for (std::size_t i = 2; i < length; ++i) {
    if (seq[i] < 0x80 || seq[i] > 0xBF) return false;
  }
  const unsigned char lead = seq[0];
  if (length >= 2) {
    const unsigned char second = seq[1];
    if (second < 0x80 || second > 0xBF) return false;
    // These three tests narrow the second byte: after 0xE0 and 0xF0 smaller values would be
    // overlong forms, and after 0xF4 larger ones would exceed 0x10FFFF.
    if (lead == 0xE0 && second < 0xA0) return false;
    if (lead == 0xF0 && second < 0x90) return false;
    if (lead == 0xF4 && second > 0x8F) return false;
  }
  // Rejects stray continuation bytes and the leads 0xC0 and 0xC1, which could only encode values
  // below 0x80.
  if (lead >= 0x80 && lead < 0xC2) return false;
  return lead <= 0xF4;
}

CodeCvtResult utf16ToUtf8(const wchar_t*& from, const wchar_t* fromEnd, char*& to, char* toEnd) {
  while (from < fromEnd) {
    // Where wchar_t is signed, a negative unit becomes a large value here and fails the range test
    // below.
    std::uint32_t codePoint = static_cast<std::uint32_t>(from[0]);
    std::size_t unitsUsed = 1;
    if (codePoint > 0xFFFF) return CodeCvtResult::illegal;  // not a UTF-16 unit
    if (isLowSurrogate(codePoint)) return CodeCvtResult::illegal;
    if (isHighSurrogate(codePoint) && from + 1 < fromEnd) {
      const auto low = static_cast<std::uint32_t>(from[1]);
      if (!isLowSurrogate(low)) return CodeCvtResult::illegal;
      // Each half carries ten bits: 0xD83D and 0xDE00 give 0xF400 + 0x200 + 0x10000 = 0x1F600.
      codePoint = ((codePoint - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst) + 0x10000;
      unitsUsed = 2;
    }
    const std::size_t length = utf8LengthOf(codePoint);
    if (static_cast<std::size_t>(toEnd - to) < length) return CodeCvtResult::outputExhausted;
    writeUtf8(codePoint, length, to);
    to += length;
    from += unitsUsed;
  }
  return CodeCvtResult::ok;
}

CodeCvtResult utf8ToUtf16(const char*& from, const char* fromEnd, wchar_t*& to, wchar_t* toEnd) {
  while (from < fromEnd) {
    const auto* seq = reinterpret_cast<const unsigned char*>(from);
    if (seq[0] < 0x80) {  // the common case: plain ASCII
      if (to == toEnd) return CodeCvtResult::outputExhausted;
      *to++ = static_cast<wchar_t>(seq[0]);
      ++from;
      continue;
    }
    const std::size_t length = utf8SequenceLength(seq[0]);
    // Comes before isLegalUtf8, which may read all `length` bytes. A sequence cut short is
    // therefore inputExhausted even if the bytes present are already illegal.
    if (length > static_cast<std::size_t>(fromEnd - from)) return CodeCvtResult::inputExhausted;
    if (!isLegalUtf8(seq, length)) return CodeCvtResult::illegal;
    const std::uint32_t value = decodeUtf8(seq, length);
    if (to == toEnd) return CodeCvtResult::outputExhausted;
    if (value <= 0xFFFF) {
      if (value >= kHighSurrogateFirst && value <= kLowSurrogateLast) return CodeCvtResult::illegal;
      *to++ = static_cast<wchar_t>(value);
    } else if (value <= kMaxCodePoint) {
      // Both halves must fit, so a pair is never split. 0xD7C0 is 0xD800 less 0x40, the 0x10000
      // offset shifted right by ten: 0x1F600 gives 0x7D + 0xD7C0 = 0xD83D, then 0xDE00.
      if (toEnd - to < 2) return CodeCvtResult::outputExhausted;
      *to++ = static_cast<wchar_t>((value >> 10) + 0xD7C0);
      *to++ = static_cast<wchar_t>((value & 0x3FF) | kLowSurrogateFirst);
    } else {
      return CodeCvtResult::illegal;
    }
    from += length;
  }
  return CodeCvtResult::ok;
}

std::string toUtf8(const std::wstring& text) {
  std::string out(utf8SizeBound(text), '\0');
  const wchar_t* from = text.data();
  char* to = &out[0];
  const CodeCvtResult result = utf16ToUtf8(from, text.data() + text.size(), to, to + out.size());
  if (result != CodeCvtResult::ok) throwCodeCvtError(result, from - text.data());
  // The bound counts a surrogate pair as 6 bytes though it takes 4, so the surplus is cut off
  // here.
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

std::wstring fromUtf8(const std::string& text) {
  std::wstring out(utf16SizeBound(text), L'\0');
  const char* from = text.data();
  wchar_t* to = &out[0];
  const CodeCvtResult result = utf8ToUtf16(from, text.data() + text.size(), to, to + out.size());
  if (result != CodeCvtResult::ok) throwCodeCvtError(result, from - text.data());
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

std::wstring widen(const std::string& text, const std::locale&) {
  return fromUtf8(text);
}

std::string narrow(const std::wstring& text, const std::locale&) {
  return toUtf8(text);
}

}  // namespace PAL
