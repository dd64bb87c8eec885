/*
 * Converts the text of XML values into numbers, flags and doubles, and checks date-times. The list
 * parsers share one course: empty the output, reserve a bounded amount, let PAL parse with the
 * classic locale, then compare the count with the expected one. Base64 data is sized from its text
 * in the same cautious way, and date-times are handed to Xerces, whose exceptions become
 * AppErrors.
 */
#include "eng/xml_values.h"

#include <algorithm>
#include <locale>

#include <xercesc/util/XMLDateTime.hpp>
#include <xercesc/util/XMLException.hpp>

#include "eng/xml_document_reader.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/base64.h"
#include "pal/byte_order.h"
#include "pal/message.h"
#include "pal/number_parse.h"
#include "xml_utils/panic_exception.h"
#include "xml_utils/xml_char.h"

namespace raxoeng {

namespace {

const char* const kSource = "xml_values";
const wchar_t* const kSeparators = L" \t\n\r";

// Called after the values are stored, so on a mismatch the caller's vector still holds what was
// parsed.
void checkCount(std::size_t count, std::size_t expected)
{
  if (count != expected) throw PAL::AssertFailure(L"Data value count mismatch", __LINE__, kSource);
}

// At most one value per two characters (a digit and a separator) fits in the text.
std::size_t reservation(const std::wstring& text, std::size_t expected)
{
  // For "1 2 3" the five characters give 5 / 2 + 1 = 3, so an expected count of a million still
  // reserves room for only three.
  return std::min(expected, text.size() / 2 + 1);
}

}  // namespace

void parseShortList(const std::wstring& text, std::size_t expected, std::vector<int16_t>& out)
{
  out.clear();
  out.reserve(reservation(text, expected));
  PAL::toShortList(text, out, 10, std::locale::classic(), kSeparators);
  checkCount(out.size(), expected);
}

void parseIntList(const std::wstring& text, std::size_t expected, std::vector<int32_t>& out)
{
  out.clear();
  out.reserve(reservation(text, expected));
  PAL::toIntList(text, out, 10, std::locale::classic(), kSeparators);
  checkCount(out.size(), expected);
}

void parseULongList(const std::wstring& text, std::size_t expected, std::vector<uint32_t>& out)
{
  out.clear();
  out.reserve(reservation(text, expected));
  PAL::toULongList(text, out, 10, std::locale::classic(), kSeparators);
  checkCount(out.size(), expected);
}

void parseBoolList(const std::wstring& text, std::size_t expected, std::vector<bool>& out)
{
  out.clear();
  out.reserve(reservation(text, expected));
  PAL::toBoolList(text, out, true, std::locale::classic(), kSeparators);
  checkCount(out.size(), expected);
}

void decodeBase64Doubles(const std::wstring& text, int32_t byteOrder, std::size_t minimum,
                         std::size_t maximum, std::vector<double>& out)
{
  // Four characters carry three bytes: the text cannot hold more doubles than this, so a
  // large maximum taken from a file never sizes the buffer by itself.
  const std::size_t fits = text.size() / 4 * 3 / sizeof(double) + 1;
  try {
    // One double takes 12 characters: 12 / 4 * 3 / 8 is 1 after rounding down, and the added one
    // makes room for 2. The resize below drops the unused places.
    out.assign(std::min(maximum, fits), 0.0);
    const std::size_t count =
        PAL::base64DecodeDoubles(text, byteOrder, minimum, out.size(), out.data());
    out.resize(count);
  } catch (...) {
    // Without this a failed decode would leave the zero filling or a partial result in the
    // caller's vector.
    out.clear();
    throw;
  }
}

void parseBase64Doubles(const std::wstring& text, int32_t byteOrder, std::size_t expected,
                        std::vector<double>& out)
{
  decodeBase64Doubles(text, byteOrder, expected, expected, out);
  checkCount(out.size(), expected);
}

std::wstring endianText()
{
  switch (PAL::nativeByteOrder()) {
  case 1: return L"little";
  case 2: return L"big";
  default: throw PAL::AssertFailure(L"Unknown endian type", __LINE__, kSource);
  }
}

void checkDateTime(const std::wstring& text)
{
  // The platform must be initialized before its memory manager is used below.
  ensureXmlPlatform();
  const std::u16string units = xmlu::toXmlCh(text);
  try {
    xercesc::XMLDateTime value(units.c_str(), xercesc::XMLPlatformUtils::fgMemoryManager);
    // The parsed value is discarded; only whether parsing throws matters.
    value.parseDateTime();
  } catch (const xmlu::XCS_PanicException& e) {
    throw PAL::AppError(int32_t(0x80040C02),
                        PAL::Message(0xC8030002).arg(xmlu::toWide(e.message())), __LINE__,
                        kSource);
  } catch (const xercesc::XMLException& e) {
    throw PAL::AppError(int32_t(0x80040C03),
                        PAL::Message(0xC8030003).arg(xmlu::toWide(e.getMessage())), __LINE__,
                        kSource);
  }
}

}  // namespace raxoeng
