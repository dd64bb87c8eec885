#pragma once

#include <cstdint>

namespace ZDAL::ZFL::GENERIC {

class IBinaryBase;
class OBinaryBase;

// A two-part version number (major.minor); one constructed without values is unset, and
// asking an unset version for its value throws CZflSuppException (27 to 31).
class CVersionNumber {
public:
  CVersionNumber() = default;
  CVersionNumber(uint16_t major, uint16_t minor) : m_major(major), m_minor(minor), m_set(true) {}

  bool IsSet() const { return m_set; }
  uint32_t AsLong() const;
  uint16_t GetMajorNumber() const;
  uint16_t GetMinorNumber() const;
  bool operator==(const CVersionNumber& other) const;
  bool operator>(const CVersionNumber& other) const { return AsLong() > other.AsLong(); }

  // Reads major and minor; a set target must equal them (code 32), an unset one takes them.
  friend IBinaryBase& operator>>(IBinaryBase& stream, CVersionNumber& version);
  // As operator>>, but the target must be set (code 31 otherwise).
  friend void ReadExpected(IBinaryBase& stream, const CVersionNumber& version);

private:
  uint16_t m_major = 0;
  uint16_t m_minor = 0;
  bool m_set = false;
};

// Writes major then minor, 16 bits each; an unset version is code 31.
OBinaryBase& operator<<(OBinaryBase& stream, const CVersionNumber& version);

}  // namespace ZDAL::ZFL::GENERIC
