#pragma once

#include <string>
#include <unordered_map>

namespace halvorn {

class pv_customproperty;

// The first entry of each name of a property list, names compared without regard to letter
// case (ASCII) as pv_customproperty's lookups compare them, so that a section reader finds the
// line of a name without searching the whole list once per line read.
//
// The index follows entries appended at the end of the list after it was made (it takes them
// in on the next find); the caller must not insert, delete or rename entries while using it.
class pv_property_name_index {
 public:
  // Indexes every entry `lines` holds now; keeps a reference to `lines`.
  explicit pv_property_name_index(const pv_customproperty& lines);
  pv_property_name_index(const pv_property_name_index&) = delete;
  pv_property_name_index& operator=(const pv_property_name_index&) = delete;

  // The number of the first entry named `name` (letter case ignored), or -1; the same answer
  // as lines.findProperty(name, 0).
  int find(const std::string& name);

 private:
  void takeInAppended();
  static std::string key(const std::string& name);

  const pv_customproperty& lines_;
  std::unordered_map<std::string, int> first_;
  int indexed_ = 0;
};

}  // namespace halvorn
