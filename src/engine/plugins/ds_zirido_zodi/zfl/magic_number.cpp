/*
 * Gives serialised objects 32-bit tags and checks them on reading, with a shared table that
 * supplies names for error messages. Building a tag from a name, with or without a given value,
 * enters it in the table; Unnamed does not. The tag functions each build their tag on first use
 * and return the same object afterwards. The reading functions take a 32-bit value from the stream
 * and, on a mismatch, fail through Check.
 */
#include "zfl/magic_number.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "zfl/binary_operators.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

// The process-wide table from value to name, created once and guarded by one mutex.
class MagicNameTable {
public:
  // The table is never deleted, so it can still be used while static objects are destroyed at
  // program exit.
  static MagicNameTable& Instance()
  {
    static std::once_flag once;
    static MagicNameTable* table = nullptr;
    std::call_once(once, [] { table = new MagicNameTable(); });
    return *table;
  }

  void Enter(uint32_t value, const std::string& name)
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A later name for the same value replaces the earlier one.
    m_names[value] = name;
  }

  std::string Find(uint32_t value)
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_names.find(value);
    return found == m_names.end() ? "<unknown number>" : found->second;
  }

private:
  std::mutex m_mutex;
  std::map<uint32_t, std::string> m_names;
};

std::string tupleName()
{
  char name[32];
  std::snprintf(name, sizeof name, "%s_%u", "Tuple", 2u);
  return name;
}

}  // namespace

CMagicNumber::CMagicNumber(const std::string& name) : m_value(Compute(name))
{
  MagicNameTable::Instance().Enter(m_value, name);
}

CMagicNumber::CMagicNumber(uint32_t value, const std::string& name) : m_value(value)
{
  MagicNameTable::Instance().Enter(m_value, name);
}

CMagicNumber CMagicNumber::Unnamed(uint32_t value)
{
  CMagicNumber magic;
  magic.m_value = value;
  return magic;
}

uint32_t CMagicNumber::Compute(const std::string& name)
{
  // h stays within 16 bits: each character is mixed in and h is rotated left by one bit, so the
  // order of characters counts.
  uint32_t h = 0;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h = h >= 0x8000 ? (((h & 0x7FFF) << 1) | 1) : (h << 1);
  }
  // The shift drops the leading F and frees the low four bits for the length. For "A", h is 0x82,
  // the shifted value 0xBFA00820 and the result 0xBFA00821.
  return ((h | 0xFBFA0000u) << 4) ^ static_cast<uint32_t>(name.size());
}

std::string CMagicNumber::NameOf(uint32_t value)
{
  // The ZFL's own names are known before anyone has used them.
  MagicCArray();
  // These calls matter only for their first use, which enters the names. The std::string tag is
  // unnamed, so calling it would add nothing.
  MagicCString();
  MagicTuple();
  return MagicNameTable::Instance().Find(value);
}

void CMagicNumber::Check(uint32_t found) const
{
  if (found == m_value) return;
  char text[512];
  std::snprintf(text, sizeof text, "Found 0x%lx (%s) but expected 0x%lx (%s)", static_cast<unsigned long>(found),
                NameOf(found).c_str(), static_cast<unsigned long>(m_value), NameOf(m_value).c_str());
  throw CZflSuppException(25, text, "Zfl\\ZFLGeneric\\Magic", 243);
}

const CMagicNumber& MagicCArray()
{
  static const CMagicNumber magic(0xBFA00001u, "CArray");
  return magic;
}

const CMagicNumber& MagicCString()
{
  static const CMagicNumber magic("CString-ASCII");
  return magic;
}

const CMagicNumber& MagicStdString()
{
  static const CMagicNumber magic = CMagicNumber::Unnamed(CMagicNumber::Compute("std_string_ascii"));
  return magic;
}

const CMagicNumber& MagicTuple()
{
  static const CMagicNumber magic(tupleName());
  return magic;
}

OBinaryBase& operator<<(OBinaryBase& stream, const CMagicNumber& magic)
{
  if (!magic.IsSet()) throw CZflSuppException(51);
  return stream << magic.Value();
}

IBinaryBase& operator>>(IBinaryBase& stream, CMagicNumber& magic)
{
  uint32_t value = 0;
  stream >> value;
  if (magic.IsSet()) {
    magic.Check(value);
  } else {
    // Values from a stream stay unnamed, so reading cannot add or replace table entries.
    magic = CMagicNumber::Unnamed(value);
  }
  return stream;
}

void ReadMagic(IBinaryBase& stream, const CMagicNumber& expected)
{
  uint32_t value = 0;
  stream >> value;
  expected.Check(value);
}

bool ReadEither(IBinaryBase& stream, const CMagicNumber& a, const CMagicNumber& b)
{
  uint32_t value = 0;
  stream >> value;
  if (value == a.Value()) return true;
  if (value == b.Value()) return false;
  // The value is already known to differ from a, so Check throws and the return below only
  // satisfies the compiler.
  a.Check(value);
  return false;
}

}  // namespace ZDAL::ZFL::GENERIC
