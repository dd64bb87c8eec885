#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "aida/enhanced_msms_data_node.h"
#include "aida/i_serializable_data.h"

namespace ZDAL::AIDA {

// Enhanced MS/MS data as stored: a header of five integers, nodes and float pairs. Reads the
// current form (tag "EnhancedMSMS", version 1.1) and the older form that is only the node
// list.
class EnhancedMSMSData : public ISerializableData {
public:
  static constexpr const char* kTypeGuidText = "BF94F629-5E79-482A-B9A4-0EE3D67D71AC";

  GUID GetTypeGuid() const override;
  ZFL::GENERIC::OBinaryBase& Serialize(ZFL::GENERIC::OBinaryBase& stream) const override;
  ZFL::GENERIC::IBinaryBase& Deserialize(ZFL::GENERIC::IBinaryBase& stream) override;

  bool operator==(const EnhancedMSMSData& other) const;

  int32_t m_value1 = -1;
  int32_t m_value2 = -1;
  int32_t m_value3 = -1;
  int32_t m_value4 = -1;
  int32_t m_value5 = -1;
  std::vector<EnhancedMSMSDataNode> m_nodes;
  std::vector<std::pair<float, float>> m_pairs;
};

}  // namespace ZDAL::AIDA
