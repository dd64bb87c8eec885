#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "zodi/parameter_key.h"

namespace ZODI {

// One parameter definition as the plug-in sees it: a plain record; attributes that the
// reader's definition lacks are empty (or the value type's zero).
template <typename T, typename Key>
struct ParameterDefinitionEntryImpl {
  Key key;
  std::string name;
  std::string displayName;
  std::string group;
  // "value:text" per permitted value, joined by ";".
  std::string valueListText;
  std::string text4;
  std::string unit;
  T value{};
};

template <typename T>
using DefinitionEntry = ParameterDefinitionEntryImpl<T, ParameterKey<long>>;

// Definitions of one value type by ascending parameter id.
template <typename T>
using DefinitionMap = std::map<ParameterKey<long>, boost::shared_ptr<DefinitionEntry<T>>>;

}  // namespace ZODI
