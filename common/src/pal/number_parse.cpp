#include "pal/number_parse.h"

#include <charconv>
#include <limits>
#include <type_traits>

#include "pal/str_cvt_error.h"
#include "pal/str_util.h"

namespace PAL {

namespace {

constexpr char kSource[] = "string";

// Outcome of reading one value from the start of a text.
enum class Read {
  ok,
  noValue,    // the text does not start with a value of the type read
  outOfRange  // a value was read but lies outside the target's range
};

Read readResult(bool read) { return read ? Read::ok : Read::noValue; }

// Whitespace that a stream would skip before a value (the tokens of the list parsers are
// not trimmed, but their leading whitespace is skipped this way).
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skipSpace(const char* p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  return p;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool isDigitIn(char c, int radix) {
  if (radix == 16) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return c >= '0' && c < static_cast<char>('0' + radix);
}

bool hasHexPrefix(const char* p, const char* end) {
  return end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isDigitIn(p[2], 16);
}

// Works out the radix from the base argument and skips a "0x" prefix where it applies.
int radixFor(int base, const char*& p, const char* end) {
  if (base == 8 || base == 10) return base;
  if (hasHexPrefix(p, end)) {
    p += 2;
    return 16;
  }
  if (base == 16) return 16;
  return (p < end && *p == '0') ? 8 : 10;
}

// Reads one integer from the start of [p, end) into T. On success advances p past the value.
// Fails when there is no value or when it does not fit into T.
template <class T>
bool readInteger(const char*& p, const char* end, int base, T& value) {
  using Unsigned = std::make_unsigned_t<T>;
  const char* s = skipSpace(p, end);
  bool negative = false;
  if (s < end && (*s == '+' || *s == '-')) {
    negative = *s == '-';
    ++s;
  }
  if (negative && std::is_unsigned_v<T>) return false;
  const int radix = radixFor(base, s, end);
  if (s == end || !isDigitIn(*s, radix)) return false;
  Unsigned magnitude = 0;
  const auto parsed = std::from_chars(s, end, magnitude, radix);
  if (parsed.ec != std::errc()) return false;
  const auto limit = static_cast<Unsigned>(std::numeric_limits<T>::max());
  if (negative) {
    if (magnitude > limit + Unsigned(1)) return false;
    value = static_cast<T>(Unsigned(0) - magnitude);
  } else {
    if (magnitude > limit) return false;
    value = static_cast<T>(magnitude);
  }
  p = parsed.ptr;
  return true;
}

// Reads an unsigned value (bit pattern in base 16) or a signed one into a narrower target:
// base 16 reads as unsigned 32-bit and keeps the bit pattern of a value up to the target's
// unsigned maximum; other bases read as signed 32-bit and check the target's range.
template <class T>
Read readNarrowSigned(const char*& p, const char* end, int base, T& value) {
  using Unsigned = std::make_unsigned_t<T>;
  const char* s = p;
  if (base == 16) {
    std::uint32_t u = 0;
    if (!readInteger(s, end, base, u)) return Read::noValue;
    if (u > std::numeric_limits<Unsigned>::max()) return Read::outOfRange;
    value = static_cast<T>(static_cast<Unsigned>(u));
  } else {
    std::int32_t v = 0;
    if (!readInteger(s, end, base, v)) return Read::noValue;
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return Read::outOfRange;
    value = static_cast<T>(v);
  }
  p = s;
  return Read::ok;
}

Read readInt(const char*& p, const char* end, int base, std::int32_t& value) {
  if (base != 16) return readResult(readInteger(p, end, base, value));
  std::uint32_t u = 0;
  if (!readInteger(p, end, base, u)) return Read::noValue;
  value = static_cast<std::int32_t>(u);
  return Read::ok;
}

Read readUInt(const char*& p, const char* end, int base, std::uint32_t& value) {
  return readResult(readInteger(p, end, base, value));
}

Read readUShort(const char*& p, const char* end, int base, std::uint16_t& value) {
  std::uint32_t u = 0;
  const char* s = p;
  if (!readInteger(s, end, base, u)) return Read::noValue;
  if (u > 0xFFFF) return Read::outOfRange;
  value = static_cast<std::uint16_t>(u);
  p = s;
  return Read::ok;
}

// Decimal floating point as a stream reads it: optional sign, digits with an optional
// decimal point, optional exponent. No infinity, NaN or hexadecimal forms.
template <class T>
Read readReal(const char*& p, const char* end, T& value) {
  const char* s = skipSpace(p, end);
  bool negative = false;
  if (s < end && (*s == '+' || *s == '-')) {
    negative = *s == '-';
    ++s;
  }
  const bool startsNumber =
      s < end && (isDecimalDigit(*s) || (*s == '.' && end - s >= 2 && isDecimalDigit(s[1])));
  if (!startsNumber) return Read::noValue;
  T magnitude = 0;
  const auto parsed = std::from_chars(s, end, magnitude, std::chars_format::general);
  if (parsed.ec != std::errc()) return Read::noValue;
  value = negative ? -magnitude : magnitude;
  p = parsed.ptr;
  return Read::ok;
}

bool startsWith(const char* p, const char* end, const char* word, std::size_t length) {
  return static_cast<std::size_t>(end - p) >= length && std::char_traits<char>::compare(p, word, length) == 0;
}

Read readBool(const char*& p, const char* end, bool acceptWords, bool& value) {
  const char* s = skipSpace(p, end);
  if (acceptWords && s < end && !isDecimalDigit(*s)) {
    if (startsWith(s, end, "true", 4)) {
      value = true;
      p = s + 4;
      return Read::ok;
    }
    if (startsWith(s, end, "false", 5)) {
      value = false;
      p = s + 5;
      return Read::ok;
    }
    return Read::noValue;
  }
  std::int32_t number = 0;
  const char* after = s;
  if (!readInteger(after, end, 10, number) || (number != 0 && number != 1)) return Read::noValue;
  value = number == 1;
  p = after;
  return Read::ok;
}

// Wide text as the ASCII characters that numbers are made of; any other unit becomes DEL,
// which no number contains, so it fails the parse where it stands.
std::string asciiOf(const std::wstring& text) {
  std::string ascii(text.size(), '\x7f');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0 && text[i] < 0x7F) ascii[i] = static_cast<char>(text[i]);
  }
  return ascii;
}

// Throws unless a value was read and nothing is left after it (`p` is where reading stopped).
void throwUnlessWhole(Read result, const char* p, const char* end, int32_t incompleteLine) {
  if (result == Read::noValue) throw StrCvtError(1, 90, kSource);
  if (result == Read::outOfRange) throw StrCvtError(1, 128, kSource);
  if (p != end) throw StrCvtError(2, incompleteLine, kSource);
}

// Parses the whole trimmed text with `read`, which reads one value from the start of a range.
template <class T, class Reader>
T parseWhole(const std::string& text, Reader read) {
  const std::string trimmed = trim(text);
  const char* p = trimmed.data();
  const char* end = p + trimmed.size();
  T value{};
  const Read result = read(p, end, value);
  throwUnlessWhole(result, p, end, 279);
  return value;
}

// Splits the text into tokens at the delimiters and parses each token with `read`.
template <class T, class Reader>
void parseList(const std::wstring& text, std::vector<T>& values, const std::wstring& delimiters,
               Reader read) {
  values.clear();
  std::size_t start = text.find_first_not_of(delimiters);
  while (start != std::wstring::npos) {
    const std::size_t stop = text.find_first_of(delimiters, start);
    const std::string token = asciiOf(text.substr(start, stop - start));
    const char* p = token.data();
    const char* end = p + token.size();
    T value{};
    const Read result = read(p, end, value);
    throwUnlessWhole(result, p, end, 323);
    values.push_back(value);
    start = stop == std::wstring::npos ? stop : text.find_first_not_of(delimiters, stop);
  }
}

}  // namespace

signed char toChar(const std::string& text, int base, const std::locale&) {
  return parseWhole<signed char>(text, [base](const char*& p, const char* end, signed char& v) {
    return readNarrowSigned(p, end, base, v);
  });
}

std::int16_t toShort(const std::wstring& text, int base, const std::locale&) {
  return parseWhole<std::int16_t>(asciiOf(text), [base](const char*& p, const char* end, std::int16_t& v) {
    return readNarrowSigned(p, end, base, v);
  });
}

std::uint16_t toUShort(const std::string& text, int base, const std::locale&) {
  return parseWhole<std::uint16_t>(text, [base](const char*& p, const char* end, std::uint16_t& v) {
    return readUShort(p, end, base, v);
  });
}

std::uint16_t toUShort(const std::wstring& text, int base, const std::locale& loc) {
  return toUShort(asciiOf(text), base, loc);
}

std::int32_t toInt(const std::string& text, int base, const std::locale&) {
  return parseWhole<std::int32_t>(text, [base](const char*& p, const char* end, std::int32_t& v) {
    return readInt(p, end, base, v);
  });
}

std::int32_t toInt(const std::wstring& text, int base, const std::locale& loc) {
  return toInt(asciiOf(text), base, loc);
}

std::uint32_t toUInt(const std::string& text, int base, const std::locale&) {
  return parseWhole<std::uint32_t>(text, [base](const char*& p, const char* end, std::uint32_t& v) {
    return readUInt(p, end, base, v);
  });
}

std::uint32_t toUInt(const std::wstring& text, int base, const std::locale& loc) {
  return toUInt(asciiOf(text), base, loc);
}

std::uint32_t toULong(const std::wstring& text, int base, const std::locale& loc) {
  return toUInt(asciiOf(text), base, loc);
}

double toDouble(const std::string& text, const std::locale&) {
  return parseWhole<double>(text, [](const char*& p, const char* end, double& v) {
    return readReal(p, end, v);
  });
}

double toDouble(const std::wstring& text, const std::locale& loc) {
  return toDouble(asciiOf(text), loc);
}

float toFloat(const std::string& text, const std::locale&) {
  return parseWhole<float>(text, [](const char*& p, const char* end, float& v) {
    return readReal(p, end, v);
  });
}

bool toBool(const std::wstring& text, bool acceptWords, const std::locale&) {
  return parseWhole<bool>(asciiOf(text), [acceptWords](const char*& p, const char* end, bool& v) {
    return readBool(p, end, acceptWords, v);
  });
}

void toShortList(const std::wstring& text, std::vector<std::int16_t>& values, int base,
                 const std::locale&, const std::wstring& delimiters) {
  parseList(text, values, delimiters, [base](const char*& p, const char* end, std::int16_t& v) {
    return readNarrowSigned(p, end, base, v);
  });
}

void toIntList(const std::wstring& text, std::vector<std::int32_t>& values, int base,
               const std::locale&, const std::wstring& delimiters) {
  parseList(text, values, delimiters, [base](const char*& p, const char* end, std::int32_t& v) {
    return readInt(p, end, base, v);
  });
}

void toULongList(const std::wstring& text, std::vector<std::uint32_t>& values, int base,
                 const std::locale&, const std::wstring& delimiters) {
  parseList(text, values, delimiters, [base](const char*& p, const char* end, std::uint32_t& v) {
    return readUInt(p, end, base, v);
  });
}

void toBoolList(const std::wstring& text, std::vector<bool>& values, bool acceptWords,
                const std::locale&, const std::wstring& delimiters) {
  parseList(text, values, delimiters, [acceptWords](const char*& p, const char* end, bool& v) {
    return readBool(p, end, acceptWords, v);
  });
}

}  // namespace PAL
