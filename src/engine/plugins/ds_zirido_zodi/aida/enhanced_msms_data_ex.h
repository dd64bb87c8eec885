/*
 * Holds the column-wise form of enhanced MS/MS data as a serialisable value with its own type
 * GUID. An object can be built from an EnhancedMSMSData or filled by Deserialize, and is then read
 * through getters that return copies or through the public fields.
 */
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "aida/enhanced_msms_data.h"
#include "aida/i_serializable_data.h"

namespace ZDAL::AIDA {

// Enhanced MS/MS data column-wise: element i of the six lists comes from node i.
class EnhancedMSMSDataEx : public ISerializableData {
public:
  static constexpr const char* kTypeGuidText = "7F5B1FE6-8386-46A9-AF97-EB79CA9CC248";

  EnhancedMSMSDataEx() = default;
  explicit EnhancedMSMSDataEx(const EnhancedMSMSData& data);

  GUID GetTypeGuid() const override;
  ZFL::GENERIC::OBinaryBase& Serialize(ZFL::GENERIC::OBinaryBase& stream) const override;
  // A stored version below 1.0 leaves the object unchanged; later ones read as 1.0.
  ZFL::GENERIC::IBinaryBase& Deserialize(ZFL::GENERIC::IBinaryBase& stream) override;

  int32_t GetMember1() const { return m_value1; }
  std::pair<int32_t, int32_t> GetMembers2And3() const { return {m_value2, m_value3}; }
  std::pair<int32_t, int32_t> GetMembers4And5() const { return {m_value4, m_value5}; }
  // Replaces whatever out held with a copy, so later changes to the object do not reach the
  // caller; the other list getters work the same way.
  void GetVector1(std::vector<int32_t>& out) const { out = m_vector1; }
  void GetVector2(std::vector<std::vector<float>>& out) const { out = m_vector2; }
  void GetVector3(std::vector<int32_t>& out) const { out = m_vector3; }
  void GetVector4(std::vector<std::vector<float>>& out) const { out = m_vector4; }
  void GetVector5(std::vector<int32_t>& out) const { out = m_vector5; }
  void GetVector6(std::vector<std::vector<float>>& out) const { out = m_vector6; }
  void GetVector7(std::vector<std::pair<float, float>>& out) const { out = m_vector7; }

  bool operator==(const EnhancedMSMSDataEx& other) const;

  // The five integers start at -1, and a new object still holds -1 after Deserialize meets a
  // version below 1.0.
  int32_t m_value1 = -1;
  int32_t m_value2 = -1;
  int32_t m_value3 = -1;
  int32_t m_value4 = -1;
  int32_t m_value5 = -1;
  // Lists 1, 3 and 5 hold the nodes' integers, lists 2, 4 and 6 the float lists that go with them;
  // code that writes these fields directly has to keep the six lengths equal.
  std::vector<int32_t> m_vector1;
  std::vector<std::vector<float>> m_vector2;
  std::vector<int32_t> m_vector3;
  std::vector<std::vector<float>> m_vector4;
  std::vector<int32_t> m_vector5;
  std::vector<std::vector<float>> m_vector6;
  // Not indexed by node: the constructor copies it whole from m_pairs, so its length is
  // independent of the other six.
  std::vector<std::pair<float, float>> m_vector7;
};

}  // namespace ZDAL::AIDA
