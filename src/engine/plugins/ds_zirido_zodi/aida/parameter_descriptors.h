#pragma once

#include <utility>
#include <vector>

namespace ZDAL::AIDA {

// Initialisation values of the quick-info columns, by kind and index. An index outside a
// table throws CAIDAInvalidIndexException 32.
struct ParameterDescriptors {
  static const int& InitValueInt(const int& index);                           // 0..7
  static const float& InitValueFloat(const int& index);                       // 0..3
  static const double& InitValueDouble(const int& index);                     // 0
  static const std::pair<float, float>& InitValueFloatPair(const int& index);  // 0
  static const std::vector<float>& InitValueVector(const int& index);         // 0
};

}  // namespace ZDAL::AIDA
