/*
 * Hands out initial values from small constant tables, one table per value kind. Each accessor
 * passes its table through entryOf, which checks the index and returns a reference; the tables are
 * function-local statics, so that reference stays valid after the call.
 */
#include "aida/parameter_descriptors.h"

#include <string>

#include "aida/aida_exceptions.h"

namespace ZDAL::AIDA {

namespace {

template <typename T>
const T& entryOf(const std::vector<T>& table, int index)
{
  // The sign is tested before the cast to size_t, and the limit comes from the table itself: in
  // the int table with its 8 entries, index 7 is the last one accepted and 8 throws.
  if (index < 0 || static_cast<size_t>(index) >= table.size()) {
    throw CAIDAInvalidIndexException(32, "ParameterDescriptors", 24,
                                     "invalid index for initialization value: " + std::to_string(index) +
                                         " , maximum number of entries : " + std::to_string(table.size()));
  }
  return table[static_cast<size_t>(index)];
}

}  // namespace

const int& ParameterDescriptors::InitValueInt(const int& index)
{
  static const std::vector<int> table = {0, 0, 0, 0, 255, 255, 255, -1};
  return entryOf(table, index);
}

const float& ParameterDescriptors::InitValueFloat(const int& index)
{
  static const std::vector<float> table = {-1.0f, -1.0f, -1.0f, -1.0f};
  return entryOf(table, index);
}

const double& ParameterDescriptors::InitValueDouble(const int& index)
{
  static const std::vector<double> table = {0.0};
  return entryOf(table, index);
}

const std::pair<float, float>& ParameterDescriptors::InitValueFloatPair(const int& index)
{
  static const std::vector<std::pair<float, float>> table = {{-1.0f, -1.0f}};
  return entryOf(table, index);
}

const std::vector<float>& ParameterDescriptors::InitValueVector(const int& index)
{
  // The outer braces hold one entry, an empty vector, so index 0 is valid.
  static const std::vector<std::vector<float>> table = {{}};
  return entryOf(table, index);
}

}  // namespace ZDAL::AIDA
