#pragma once

#include <cstdint>
#include <vector>

#include "zfl/i_binary_base.h"
#include "zfl/o_binary_base.h"

namespace ZDAL::AIDA {

// One node of enhanced MS/MS data: three integers, each with a list of floats.
class EnhancedMSMSDataNode {
public:
  virtual ~EnhancedMSMSDataNode() = default;

  bool operator==(const EnhancedMSMSDataNode& other) const;

  int32_t m_number1 = -1;
  std::vector<float> m_values1;
  int32_t m_number2 = -1;
  std::vector<float> m_values2;
  int32_t m_number3 = -1;
  std::vector<float> m_values3;
};

// Written as version 1.1; versions 1.0 (double lists) and 1.1 are read, any other is the AIDA
// version exception 304.
ZFL::GENERIC::OBinaryBase& operator<<(ZFL::GENERIC::OBinaryBase& stream, const EnhancedMSMSDataNode& node);
ZFL::GENERIC::IBinaryBase& operator>>(ZFL::GENERIC::IBinaryBase& stream, EnhancedMSMSDataNode& node);

}  // namespace ZDAL::AIDA
