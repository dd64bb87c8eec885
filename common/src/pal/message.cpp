#include "pal/message.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>

#include "pal/assert_failure.h"
#include "pal/msg_catalog.h"

namespace PAL {
namespace {

// The ASCII text `chars`, widened and right-aligned with spaces in a field of `width`
// characters (a longer text is kept whole).
std::wstring widened(const char* chars, size_t length, int width)
{
  const size_t field = width > 0 ? std::max(static_cast<size_t>(width), length) : length;
  std::wstring text;
  text.reserve(field);
  text.assign(field - length, L' ');
  text.append(chars, chars + length);
  return text;
}

// An integer as a stream in the classic locale writes it, without the cost of a stream:
// base 8, 10 or 16 (lower-case digits); with showBase a non-zero value gets "0" (octal) or
// "0x" (hexadecimal) in front, as std::showbase does; `negative` (decimal only) a "-".
std::wstring integerText(uint64_t magnitude, bool negative, int width, int base, bool showBase)
{
  char buffer[32];  // sign or prefix, and 64 bits in octal (22 digits)
  char* at = buffer;
  if (negative) *at++ = '-';
  if (showBase && magnitude != 0 && (base == 8 || base == 16)) {
    *at++ = '0';
    if (base == 16) *at++ = 'x';
  }
  at = std::to_chars(at, buffer + sizeof buffer, magnitude, base).ptr;
  return widened(buffer, static_cast<size_t>(at - buffer), width);
}

int radixOf(int base) { return base == 8 || base == 16 ? base : 10; }

// A finite double as a stream in the classic locale writes it without showpoint: printf's
// "%.*e", "%.*f" or "%.*g", which std::to_chars reproduces digit for digit without a stream.
// False (nothing written) for texts longer than its buffer.
bool plainDoubleText(double value, int precision, std::chars_format format, int width, std::wstring& out)
{
  char buffer[128];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (written.ec != std::errc()) return false;
  out = widened(buffer, static_cast<size_t>(written.ptr - buffer), width);
  return true;
}

// One piece of a text being rendered: a range of the catalogue text (searched for tokens)
// or an inserted argument (never searched).
struct Piece {
  size_t begin;
  size_t end;
  size_t argument;  // kCatalogueText for a range of the catalogue text
};

constexpr size_t kCatalogueText = static_cast<size_t>(-1);

// "%N" for argument N (from 1).
std::wstring_view tokenOf(size_t n, wchar_t (&buffer)[24])
{
  char digits[21];
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  buffer[0] = L'%';
  size_t length = 1;
  for (const char* c = digits; c != end; ++c) buffer[length++] = static_cast<wchar_t>(*c);
  return std::wstring_view(buffer, length);
}

// Replaces the first occurrence of `token` in the catalogue pieces of `text` by argument
// `argument`.
void substituteFirst(std::vector<Piece>& pieces, std::wstring_view text, std::wstring_view token, size_t argument)
{
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece piece = pieces[i];
    if (piece.argument != kCatalogueText) continue;
    const size_t at = text.substr(piece.begin, piece.end - piece.begin).find(token);
    if (at == std::wstring_view::npos) continue;
    pieces[i].end = piece.begin + at;
    const Piece inserted{0, 0, argument};
    const Piece after{piece.begin + at + token.size(), piece.end, kCatalogueText};
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, {inserted, after});
    return;
  }
}

}  // namespace

Message::Message() : m_id(0) {}


Message::Message(uint32_t id) : m_id(id)
{
  if (id == 0) throw AssertFailure(L"msg_id is 0", 229, "msgcatalog");
}

Message& Message::arg(const std::wstring& text, int width)
{
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    m_arguments.push_back(std::wstring(static_cast<size_t>(width) - text.size(), L' ') + text);
  } else {
    m_arguments.push_back(text);
  }
  return *this;
}

Message& Message::arg(const wchar_t* text, int width)
{
  return arg(std::wstring(text != nullptr ? text : L""), width);
}

Message& Message::arg(short value, int width, int base, bool showBase)
{
  return appendSigned(value, false, width, base, showBase);
}

Message& Message::arg(int value, int width, int base, bool showBase)
{
  return appendSigned(value, false, width, base, showBase);
}

Message& Message::arg(unsigned int value, int width, int base, bool showBase)
{
  return appendUnsigned(value, false, width, base, showBase);
}

Message& Message::arg(long value, int width, int base, bool showBase)
{
  return appendSigned(value, true, width, base, showBase);
}

Message& Message::arg(unsigned long value, int width, int base, bool showBase)
{
  return appendUnsigned(value, true, width, base, showBase);
}

Message& Message::arg(long long value, int width, int base, bool showBase)
{
  return appendSigned(value, true, width, base, showBase);
}

Message& Message::arg(unsigned long long value, int width, int base, bool showBase)
{
  return appendUnsigned(value, true, width, base, showBase);
}

Message& Message::appendSigned(int64_t value, bool wide, int width, int base, bool showBase)
{
  const int radix = radixOf(base);
  const int64_t shown = wide ? value : static_cast<int32_t>(value);
  if (radix == 10) {
    const uint64_t magnitude = shown < 0 ? 0 - static_cast<uint64_t>(shown) : static_cast<uint64_t>(shown);
    m_arguments.push_back(integerText(magnitude, shown < 0, width, radix, showBase));
    return *this;
  }
  // Octal and hexadecimal show the two's complement pattern of the value's width.
  const uint64_t pattern = wide ? static_cast<uint64_t>(shown) : static_cast<uint32_t>(shown);
  m_arguments.push_back(integerText(pattern, false, width, radix, showBase));
  return *this;
}

Message& Message::appendUnsigned(uint64_t value, bool wide, int width, int base, bool showBase)
{
  const uint64_t shown = wide ? value : static_cast<uint32_t>(value);
  m_arguments.push_back(integerText(shown, false, width, radixOf(base), showBase));
  return *this;
}

Message& Message::arg(double value, int precision, char style, int width, bool showPoint)
{
  std::chars_format format = std::chars_format::general;
  switch (style) {
    case 'e':
      format = std::chars_format::scientific;
      break;
    case 'f':
      format = std::chars_format::fixed;
      break;
    case 'g':
      break;
    default:
      throw AssertFailure(L"Invalid style parameter.", 380, "msgcatalog");
  }
  // No message shows inf or nan: a value past the finite range is the nearest finite one, a value
  // that is no number is 0, as in every number the system exports.
  if (std::isnan(value)) value = 0.0;
  if (std::isinf(value)) value = std::copysign(std::numeric_limits<double>::max(), value);
  std::wstring text;
  if (!showPoint && std::isfinite(value) && plainDoubleText(value, precision >= 0 ? precision : 6, format, width, text)) {
    m_arguments.push_back(std::move(text));
    return *this;
  }
  // The stream for the rest: showpoint, very long fixed texts.
  std::wostringstream out;
  out.imbue(std::locale::classic());
  if (style == 'e') out << std::scientific;
  if (style == 'f') out << std::fixed;
  if (precision >= 0) out << std::setprecision(precision);
  if (showPoint) out << std::showpoint;
  if (width > 0) out << std::setw(width) << std::right << std::setfill(L' ');
  out << value;
  m_arguments.push_back(out.str());
  return *this;
}

std::wstring Message::format(const MsgCatalog& catalog) const
{
  std::wstring result;
  formatInto(catalog, result);
  return result;
}

void Message::formatInto(const MsgCatalog& catalog, std::wstring& out) const
{
  out.clear();
  if (m_id == 0) return;
  // Kept per thread: a monitor formats every event it delivers.
  thread_local std::wstring text;
  thread_local std::vector<Piece> pieces;
  catalog.copyText(m_id, text);
  pieces.assign(1, Piece{0, text.size(), kCatalogueText});
  wchar_t token[24];
  for (size_t n = 0; n < m_arguments.size(); ++n) substituteFirst(pieces, text, tokenOf(n + 1, token), n);
  size_t length = 0;
  for (const Piece& piece : pieces)
    length += piece.argument == kCatalogueText ? piece.end - piece.begin : m_arguments[piece.argument].size();
  out.reserve(length);
  for (const Piece& piece : pieces) {
    if (piece.argument == kCatalogueText) {
      out.append(text, piece.begin, piece.end - piece.begin);
    } else {
      out.append(m_arguments[piece.argument]);
    }
  }
}

}  // namespace PAL
