#pragma once

// The six value types of parameters, always in this order: vector of strings, vector of
// doubles, vector of ints, string, double, int; their type codes and the collections that
// cross the READ interfaces.

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ZDAL::AIDA {

template <typename T>
struct ParameterTypeCode;
template <>
struct ParameterTypeCode<int> : std::integral_constant<int, 1> {};
template <>
struct ParameterTypeCode<double> : std::integral_constant<int, 2> {};
template <>
struct ParameterTypeCode<std::string> : std::integral_constant<int, 3> {};
template <>
struct ParameterTypeCode<std::vector<int>> : std::integral_constant<int, 16> {};
template <>
struct ParameterTypeCode<std::vector<double>> : std::integral_constant<int, 32> {};
template <>
struct ParameterTypeCode<std::vector<std::string>> : std::integral_constant<int, 48> {};

// The element of a permitted-values list: the scalar type itself, a list type's element.
template <typename T>
struct PermittedElement {
  using type = T;
};
template <typename T>
struct PermittedElement<std::vector<T>> {
  using type = T;
};

template <typename T>
using PermittedValueList = std::vector<std::pair<typename PermittedElement<T>::type, std::string>>;

// Values of one type: (parameter id, value) pairs.
template <typename T>
using ParameterValues = std::vector<std::pair<int, T>>;

// Parameter name -> parameter id.
using ParameterIdMap = std::map<std::string, int>;

}  // namespace ZDAL::AIDA
