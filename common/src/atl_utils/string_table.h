#pragma once

#include <map>
#include <string>

namespace atlu {

// A module's string table: texts by resource id. A missing id reads as the empty text.
class StringTable {
 public:
  StringTable(std::initializer_list<std::pair<const int, std::wstring>> entries) : texts_(entries) {}

  bool has(int id) const { return texts_.count(id) != 0; }
  std::wstring text(int id) const {
    const auto found = texts_.find(id);
    return found == texts_.end() ? std::wstring() : found->second;
  }

 private:
  std::map<int, std::wstring> texts_;
};

}  // namespace atlu
