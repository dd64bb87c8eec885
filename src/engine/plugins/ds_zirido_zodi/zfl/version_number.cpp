/*
 * Reads, checks, compares and writes two-part version numbers. Reading into an unset version
 * stores what the stream holds, while a set one acts as the expected value and goes through
 * checkFound, as ReadExpected does. Getters and operators refuse an unset version, so its default
 * zeros are not passed off as 0.0.
 */
#include "zfl/version_number.h"

#include <cstdio>

#include "zfl/binary_operators.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

void checkFound(uint16_t major, uint16_t minor, const CVersionNumber& expected)
{
  if (major == expected.GetMajorNumber() && minor == expected.GetMinorNumber()) return;
  char text[96];
  std::snprintf(text, sizeof text, "Found V%d.%d but expecting V%d.%d", major, minor, expected.GetMajorNumber(),
                expected.GetMinorNumber());
  throw CZflSuppException(32, text);
}

}  // namespace

uint32_t CVersionNumber::AsLong() const
{
  if (!m_set) throw CZflSuppException(27);
  // Major fills the upper 16 bits, so plain number order is version order: 1.65535 gives 131071,
  // below 2.0 at 131072.
  return (uint32_t{m_major} << 16) | m_minor;
}

uint16_t CVersionNumber::GetMajorNumber() const
{
  if (!m_set) throw CZflSuppException(28);
  return m_major;
}

uint16_t CVersionNumber::GetMinorNumber() const
{
  if (!m_set) throw CZflSuppException(29);
  return m_minor;
}

bool CVersionNumber::operator==(const CVersionNumber& other) const
{
  if (!m_set || !other.m_set) throw CZflSuppException(30);
  return AsLong() == other.AsLong();
}

IBinaryBase& operator>>(IBinaryBase& stream, CVersionNumber& version)
{
  uint16_t major = 0;
  uint16_t minor = 0;
  stream >> major >> minor;
  if (version.m_set) {
    checkFound(major, minor, version);
    return stream;
  }
  // The two-value constructor also marks the version as set, so reading into it again becomes a
  // check.
  version = CVersionNumber(major, minor);
  return stream;
}

void ReadExpected(IBinaryBase& stream, const CVersionNumber& version)
{
  // Tested before reading, so an unset version takes nothing from the stream.
  if (!version.m_set) throw CZflSuppException(31);
  uint16_t major = 0;
  uint16_t minor = 0;
  stream >> major >> minor;
  checkFound(major, minor, version);
}

OBinaryBase& operator<<(OBinaryBase& stream, const CVersionNumber& version)
{
  if (!version.IsSet()) throw CZflSuppException(31);
  return stream << version.GetMajorNumber() << version.GetMinorNumber();
}

}  // namespace ZDAL::ZFL::GENERIC
