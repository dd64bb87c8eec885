/*
 * Answers name lookups on a property list from a hash map, which each find first extends with the
 * entries appended since.
 */
#include "core/pv_property_name_index.h"

#include "core/pv_customproperty.h"

namespace halvorn {

pv_property_name_index::pv_property_name_index(const pv_customproperty& lines) : lines_(lines) { takeInAppended(); }

int pv_property_name_index::find(const std::string& name) {
  takeInAppended();
  const auto found = first_.find(key(name));
  return found == first_.end() ? -1 : found->second;
}

void pv_property_name_index::takeInAppended() {
  const int count = lines_.getNumberOfProperties();
  for (; indexed_ < count; ++indexed_) {
    // emplace leaves a key already there untouched: with "Port" at 3 and "PORT" at 7, the map
    // keeps 3.
    first_.emplace(key(lines_.getPropertyName(indexed_)), indexed_);
  }
}

std::string pv_property_name_index::key(const std::string& name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace halvorn
