/*
 * Reads the header, then fixed 10-byte records, keeping the value bytes raw until a caller picks
 * AsInt or AsDouble.
 */
#include "baflib/var_tab_value_block.h"

#include <cstring>

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

int32_t VarTabValueBlock::Value::AsInt() const
{
  int32_t value;
  // Copying the bytes avoids the alignment and aliasing trouble of a pointer cast.
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

double VarTabValueBlock::Value::AsDouble() const
{
  double value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

void VarTabValueBlock::Read(CONTAINER::IBlockSource& source, uint16_t type)
{
  m_header.Read(source, type);
  m_values.clear();
  const uint16_t count = m_header.Count();
  const uint64_t limit = m_header.Limit(source);
  for (uint16_t i = 0; i < count; ++i) {
    // The check precedes each read, so the stored count alone is not relied on.
    RequireInside(source.Tell(), 10, limit);
    uint8_t record[10];
    ReadExact(source, record, sizeof record);
    Value value;
    value.key = LoadU16(record);
    std::memcpy(value.bytes.data(), record + 2, 8);
    m_values.push_back(value);
  }
}

}  // namespace ZDAL::AIDA::BAF
