#pragma once

// Builds the stream forms of YEP records in a test, from the published layout.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zfl/binary.h"
#include "zfl/binary_operators.h"
#include "zfl/binary_reader.h"
#include "zfl/magic_number.h"
#include "zfl/zfl_supp_exception.h"

namespace yep_test {

using ZDAL::ZFL::GENERIC::CBinary;
using ZDAL::ZFL::GENERIC::CBinaryReader;
using ZDAL::ZFL::GENERIC::CMagicNumber;

inline CBinary& Head(CBinary& out, const std::string& name, uint16_t major, uint16_t minor)
{
  out << CMagicNumber::Compute(name) << major << minor;
  return out;
}

inline CBinary& Text(CBinary& out, const std::string& text)
{
  ZDAL::ZFL::GENERIC::WriteCString(out, text);
  return out;
}

inline CBinary& StringArray(CBinary& out, const std::vector<std::string>& texts)
{
  out << uint32_t{0xBFA00003} << static_cast<uint32_t>(texts.size());
  for (const std::string& text : texts) Text(out, text);
  return out;
}

inline CBinary& DateTimeForm(CBinary& out, uint16_t msOfMinute, uint8_t minute, uint8_t hour, uint8_t day,
                             uint8_t month, uint16_t year)
{
  Head(out, "CDateTime", 1, 0);
  out << msOfMinute << minute << hour << day << month << year;
  return out;
}

inline CBinary& VariableVal(CBinary& out, int32_t type, int32_t value = 0)
{
  Head(out, "CVariableVal", 1, 1);
  out << type;
  if (type != 5) out << value;
  return out;
}

// A reader over the bytes written so far; the buffer must outlive it.
inline CBinaryReader ReaderOver(const CBinary& bytes) { return CBinaryReader(bytes.Bytes().data(), bytes.GetSize()); }

// The ZFL error code of the CZflSuppException that `action` throws; 0 when it throws none.
inline uint32_t ZflCodeOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const ZDAL::ZFL::GENERIC::CZflSuppException& error) {
    return error.m_zflErrorCode;
  }
  return 0;
}

}  // namespace yep_test
