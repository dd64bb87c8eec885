/*
 * Builds the storage's exception and its readable text. Constructors only store the parts; the
 * text is put together on request, from the message table, the path, the detail and the remark.
 * The kind decides how the detail number is worded.
 */
#include "zip_storage/zip_error.h"

#include "pal/system_error.h"
#include "pal/windows_error.h"

namespace zipstor {

namespace {

// Indexed directly by the code, so the order must match the Code enum: entry 18 is "Member not
// found". A new code needs its text at the same position.
const wchar_t* const kMessages[] = {
    L"No error",
    L"Invalid argument",
    L"Open failed",
    L"Close failed",
    L"Read failed",
    L"Write failed",
    L"Lock failed",
    L"Unlock failed",
    L"Seek failed",
    L"Tell failed",
    L"Truncate or extend file failed",
    L"Delete failed",
    L"Create directory failed",
    L"Remove directory failed",
    L"Storage not open",
    L"Storage already open",
    L"Archive not open",
    L"Archive already open",
    L"Member not found",
    L"Member not open",
    L"Member already open",
    L"Stream not open",
    L"Stream in use",
    L"CRC check failed",
    L"Opened read only",
    L"Zlib fault",
    L"Bad zip file",
    L"Illegal member name",
    L"Assert failure",
    L"Unknown exception caught",
};

// Derived from the table, currently 30, so codes 0 to 29 have a text and message(30) gives
// "Unknown error 30".
const int kMessageCount = static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0]));

std::wstring decimal(int value)
{
  const std::string digits = std::to_string(value);
  // Copying char by char is enough to widen the text, as it holds just digits and perhaps a minus
  // sign.
  return std::wstring(digits.begin(), digits.end());
}

}  // namespace

ZipError::ZipError(int code, int32_t line, const char* sourceFile)
    : ZipError(code, NoDetail, 0, line, sourceFile)
{
}

ZipError::ZipError(int code, int kind, int detail, int32_t line, const char* sourceFile)
    : PAL::Exception(line, sourceFile), m_code(code), m_kind(kind), m_detail(detail)
{
}

ZipError::ZipError(int code, const std::wstring& path, int kind, int detail, const std::wstring& remark,
                   int32_t line, const char* sourceFile)
    : PAL::Exception(line, sourceFile), m_code(code), m_kind(kind), m_detail(detail), m_path(path),
      m_remark(remark)
{
}

std::wstring ZipError::message(int code)
{
  if (code >= 0 && code < kMessageCount) return kMessages[code];
  return L"Unknown error " + decimal(code);
}

// Absent parts leave no separator behind. Code 25 with kind 1, detail -3 and no path or remark
// reads "Zlib fault: Internal zlib error -3".
std::wstring ZipError::text() const
{
  std::wstring result = message(m_code);
  if (!m_path.empty()) result += L": \"" + m_path + L"\"";
  if (m_kind != NoDetail) result += L": " + detailText();
  if (!m_remark.empty()) result += L": " + m_remark;
  return result;
}

std::wstring ZipError::detailText() const
{
  switch (m_kind) {
  case ZlibDetail:
    return L"Internal zlib error " + decimal(m_detail);
  case ErrnoDetail:
    // The exception object is built for its text and not thrown; the same holds for the system
    // kind below.
    return PAL::SystemError(m_detail, line(), sourceFile()).text();
  case SystemDetail:
    return PAL::WindowsError(static_cast<uint32_t>(m_detail), line(), sourceFile()).text();
  default:
    // A kind outside the enum still shows its number, without any wording.
    return decimal(m_detail);
  }
}

}  // namespace zipstor
