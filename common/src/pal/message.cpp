#include "pal/message.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "pal/assert_failure.h"
#include "pal/msg_catalog.h"

namespace PAL {
namespace {

// A wide stream in the classic locale with the width, base and show-base settings.
void configure(std::wostringstream& out, int width, int base, bool showBase)
{
  out.imbue(std::locale::classic());
  if (width > 0) out << std::setw(width) << std::right << std::setfill(L' ');
  if (base == 8) {
    out << std::oct;
  } else if (base == 16) {
    out << std::hex << std::nouppercase;
  } else {
    out << std::dec;
  }
  if (showBase) out << std::showbase;
}

// One piece of a text being rendered: catalogue text (searched for tokens) or an
// inserted argument (never searched).
struct Piece {
  std::wstring text;
  bool inserted;
};

// Replaces the first occurrence of `token` in the catalogue pieces by `argument`.
void substituteFirst(std::vector<Piece>& pieces, const std::wstring& token,
                     const std::wstring& argument)
{
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].inserted) continue;
    const size_t at = pieces[i].text.find(token);
    if (at == std::wstring::npos) continue;
    Piece after{pieces[i].text.substr(at + token.size()), false};
    pieces[i].text.erase(at);
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, Piece{argument, true});
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 2, std::move(after));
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
  std::wostringstream out;
  configure(out, width, base, showBase);
  const bool decimal = base != 8 && base != 16;
  if (wide) {
    // Octal and hexadecimal show the two's complement pattern of the value's width.
    if (decimal) {
      out << value;
    } else {
      out << static_cast<uint64_t>(value);
    }
  } else {
    const int32_t narrowValue = static_cast<int32_t>(value);
    if (decimal) {
      out << narrowValue;
    } else {
      out << static_cast<uint32_t>(narrowValue);
    }
  }
  m_arguments.push_back(out.str());
  return *this;
}

Message& Message::appendUnsigned(uint64_t value, bool wide, int width, int base, bool showBase)
{
  std::wostringstream out;
  configure(out, width, base, showBase);
  if (wide) {
    out << value;
  } else {
    out << static_cast<uint32_t>(value);
  }
  m_arguments.push_back(out.str());
  return *this;
}

Message& Message::arg(double value, int precision, char style, int width, bool showPoint)
{
  std::wostringstream out;
  out.imbue(std::locale::classic());
  switch (style) {
    case 'e':
      out << std::scientific;
      break;
    case 'f':
      out << std::fixed;
      break;
    case 'g':
      break;
    default:
      throw AssertFailure(L"Invalid style parameter.", 380, "msgcatalog");
  }
  if (precision >= 0) out << std::setprecision(precision);
  if (showPoint) out << std::showpoint;
  if (width > 0) out << std::setw(width) << std::right << std::setfill(L' ');
  out << value;
  m_arguments.push_back(out.str());
  return *this;
}

std::wstring Message::format(const MsgCatalog& catalog) const
{
  if (m_id == 0) return std::wstring();
  std::vector<Piece> pieces{Piece{catalog.text(m_id), false}};
  for (size_t n = 0; n < m_arguments.size(); ++n) {
    substituteFirst(pieces, L"%" + std::to_wstring(n + 1), m_arguments[n]);
  }
  std::wstring result;
  for (const Piece& piece : pieces) result += piece.text;
  return result;
}

}  // namespace PAL
