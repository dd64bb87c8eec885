/*
 * Converts enhanced MS/MS data from one object per node into parallel lists, and moves those lists
 * through the ZFL binary streams. The constructor splits the nodes; Serialize writes tag, version,
 * five integers and seven lists, and Deserialize reads them back in that same order, so the two
 * methods have to change together. Equality covers the same twelve fields.
 */
#include "aida/enhanced_msms_data_ex.h"

#include <tuple>

#include "aida/serialization_flags.h"
#include "zfl/binary_flags_saver.h"
#include "zfl/binary_operators.h"
#include "zfl/version_number.h"

namespace ZDAL::AIDA {

using namespace ZFL::GENERIC;

namespace {

const CMagicNumber& dataExMagic()
{
  static const CMagicNumber magic("EnhancedMSMSDataEx");
  return magic;
}

}  // namespace

EnhancedMSMSDataEx::EnhancedMSMSDataEx(const EnhancedMSMSData& data)
    : m_value1(data.m_value1),
      m_value2(data.m_value2),
      m_value3(data.m_value3),
      m_value4(data.m_value4),
      m_value5(data.m_value5),
      m_vector7(data.m_pairs)
{
  // One push to each list per node keeps the six lists equally long: nodes with m_number1 of 5 and
  // 8 give m_vector1 = {5, 8}, and index 1 in the other five lists belongs to the second node too.
  for (const EnhancedMSMSDataNode& node : data.m_nodes) {
    m_vector1.push_back(node.m_number1);
    m_vector2.push_back(node.m_values1);
    m_vector3.push_back(node.m_number2);
    m_vector4.push_back(node.m_values2);
    m_vector5.push_back(node.m_number3);
    m_vector6.push_back(node.m_values3);
  }
}

GUID EnhancedMSMSDataEx::GetTypeGuid() const
{
  return TypeGuidFromText(kTypeGuidText);
}

OBinaryBase& EnhancedMSMSDataEx::Serialize(OBinaryBase& stream) const
{
  const CBinaryFlagsSaver saver(stream);
  stream << dataExMagic() << CVersionNumber(1, 0);
  MarkAidaSerialization(stream);
  stream << m_value1 << m_value2 << m_value3 << m_value4 << m_value5;
  return stream << m_vector1 << m_vector2 << m_vector3 << m_vector4 << m_vector5 << m_vector6 << m_vector7;
}

IBinaryBase& EnhancedMSMSDataEx::Deserialize(IBinaryBase& stream)
{
  const CBinaryFlagsSaver saver(stream);
  ReadMagic(stream, dataExMagic());
  CVersionNumber version;
  stream >> version;
  // On this return the stream stands just behind the version number, with the values and lists
  // unread.
  if (version.AsLong() < CVersionNumber(1, 0).AsLong()) return stream;
  MarkAidaSerialization(stream);
  stream >> m_value1 >> m_value2 >> m_value3 >> m_value4 >> m_value5;
  return stream >> m_vector1 >> m_vector2 >> m_vector3 >> m_vector4 >> m_vector5 >> m_vector6 >> m_vector7;
}

bool EnhancedMSMSDataEx::operator==(const EnhancedMSMSDataEx& other) const
{
  // std::tie compares through references, so no list is copied; floats compare exactly, and a NaN
  // makes two objects unequal.
  return std::tie(m_value1, m_value2, m_value3, m_value4, m_value5, m_vector1, m_vector2, m_vector3, m_vector4,
                  m_vector5, m_vector6, m_vector7) ==
         std::tie(other.m_value1, other.m_value2, other.m_value3, other.m_value4, other.m_value5, other.m_vector1,
                  other.m_vector2, other.m_vector3, other.m_vector4, other.m_vector5, other.m_vector6,
                  other.m_vector7);
}

}  // namespace ZDAL::AIDA
