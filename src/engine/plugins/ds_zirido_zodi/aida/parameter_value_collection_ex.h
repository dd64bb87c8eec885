#pragma once

#include <string>
#include <utility>
#include <vector>

#include "aida/i_serializable_data.h"

namespace ZDAL::AIDA {

// The type GUID text of ParameterValueCollectionEx<double>.
const std::string& GetParameterValueCollectionExGuid();

template <typename T>
class ParameterValueCollectionEx;

// (parameter id, double value) pairs that serialise themselves: tag
// "ParameterValueCollectionExReal64", version 1.0, then the pairs as an array. An older
// stored version leaves the collection unchanged.
template <>
class ParameterValueCollectionEx<double> : public ISerializableData, public std::vector<std::pair<int, double>> {
public:
  // The value of the first pair with the id; false when there is none.
  bool FindValue(int id, double& out) const;

  GUID GetTypeGuid() const override;
  ZFL::GENERIC::OBinaryBase& Serialize(ZFL::GENERIC::OBinaryBase& stream) const override;
  ZFL::GENERIC::IBinaryBase& Deserialize(ZFL::GENERIC::IBinaryBase& stream) override;
};

}  // namespace ZDAL::AIDA
