#pragma once

#include <cstdint>
#include <string>

namespace ZDAL::ZFL::GENERIC {

class IBinaryBase;
class OBinaryBase;

// A named 32-bit tag of serialised objects; 0 means not set. Named magic numbers are entered
// into a process-wide table from value to name.
class CMagicNumber {
public:
  CMagicNumber() = default;
  // The value computed from the name; the pair is entered into the name table.
  explicit CMagicNumber(const std::string& name);
  // The given value under the name, entered into the name table.
  CMagicNumber(uint32_t value, const std::string& name);
  // A bare value that no name is entered for.
  static CMagicNumber Unnamed(uint32_t value);

  // The value of a name: every computed value begins with the hexadecimal digits BFA.
  static uint32_t Compute(const std::string& name);
  // The name entered for a value, or "<unknown number>".
  static std::string NameOf(uint32_t value);

  uint32_t Value() const { return m_value; }
  bool IsSet() const { return m_value != 0; }
  // Equal values pass; otherwise CZflSuppException 25 naming both values and their names.
  void Check(uint32_t found) const;

  bool operator==(const CMagicNumber& other) const { return m_value == other.m_value; }
  bool operator!=(const CMagicNumber& other) const { return m_value != other.m_value; }

private:
  uint32_t m_value = 0;
};

// The magic numbers of the ZFL's own forms.
const CMagicNumber& MagicCArray();        // "CArray", registered as 0xBFA00001
const CMagicNumber& MagicCString();       // "CString-ASCII"
const CMagicNumber& MagicStdString();     // "std_string_ascii", not in the name table
const CMagicNumber& MagicTuple();         // "Tuple_2"

// Writes the 4-byte value; an unset magic number is CZflSuppException 51.
OBinaryBase& operator<<(OBinaryBase& stream, const CMagicNumber& magic);
// Reading into an unset magic number takes the value read; into a set one, checks it.
IBinaryBase& operator>>(IBinaryBase& stream, CMagicNumber& magic);
// Reads a 32-bit value and checks it against `expected`.
void ReadMagic(IBinaryBase& stream, const CMagicNumber& expected);
// Reads one value: true for `a`, false for `b`, otherwise fails as Check against `a`.
bool ReadEither(IBinaryBase& stream, const CMagicNumber& a, const CMagicNumber& b);

}  // namespace ZDAL::ZFL::GENERIC
