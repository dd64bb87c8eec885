/*
 * Compares nodes and moves them through the ZFL binary streams, one tagged and versioned record
 * per node. Writing uses the 1.1 layout with float lists; reading branches on the stored version
 * and converts the double lists of 1.0, so both layouts end up in the same fields.
 */
#include "aida/enhanced_msms_data_node.h"

#include <tuple>

#include "aida/aida_exceptions.h"
#include "zfl/binary_operators.h"
#include "zfl/version_number.h"

namespace ZDAL::AIDA {

using namespace ZFL::GENERIC;

namespace {

const CMagicNumber& nodeMagic()
{
  static const CMagicNumber magic("EnhancedMSMSDataNode");
  return magic;
}

// A version 1.0 list: doubles narrowed to floats.
std::vector<float> readDoubleList(IBinaryBase& stream)
{
  std::vector<double> wide;
  stream >> wide;
  return std::vector<float>(wide.begin(), wide.end());
}

}  // namespace

bool EnhancedMSMSDataNode::operator==(const EnhancedMSMSDataNode& other) const
{
  return std::tie(m_number1, m_values1, m_number2, m_values2, m_number3, m_values3) ==
         std::tie(other.m_number1, other.m_values1, other.m_number2, other.m_values2, other.m_number3,
                  other.m_values3);
}

OBinaryBase& operator<<(OBinaryBase& stream, const EnhancedMSMSDataNode& node)
{
  stream << nodeMagic() << CVersionNumber(1, 1);
  return stream << node.m_number1 << node.m_values1 << node.m_number2 << node.m_values2 << node.m_number3
                << node.m_values3;
}

IBinaryBase& operator>>(IBinaryBase& stream, EnhancedMSMSDataNode& node)
{
  ReadMagic(stream, nodeMagic());
  CVersionNumber version;
  stream >> version;
  const uint32_t found = version.AsLong();
  // The current layout, field for field what operator<< writes; a change there needs a new version
  // number and its own branch here.
  if (found == CVersionNumber(1, 1).AsLong()) {
    return stream >> node.m_number1 >> node.m_values1 >> node.m_number2 >> node.m_values2 >> node.m_number3 >>
           node.m_values3;
  }
  if (found != CVersionNumber(1, 0).AsLong()) {
    // Thrown before any field of the node is assigned, so the target keeps its old content.
    throw CAIDAVersionException(304, "EnhancedMSMSData", 189, "EnhancedMSMSDataNode::Deserialize",
                                version.GetMajorNumber(), version.GetMinorNumber());
  }
  // Layout 1.0 has the same field order and differs in the element type of its lists; each list
  // therefore goes through readDoubleList before the next integer is read.
  stream >> node.m_number1;
  node.m_values1 = readDoubleList(stream);
  stream >> node.m_number2;
  node.m_values2 = readDoubleList(stream);
  stream >> node.m_number3;
  node.m_values3 = readDoubleList(stream);
  return stream;
}

}  // namespace ZDAL::AIDA
