#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/pv_customproperty.h"
#include "chemistry/pv_record_file.h"
#include "core/pv_text_utils.h"

namespace halvorn {

// The owned records of a record file (enzymes, instruments), each a pv_customproperty with a
// title: copies are deep, lookups by title ignore letter case and take the first match, and
// indexes outside 0 .. count - 1 name nothing.
template <typename Record>
class pv_titled_records {
 public:
  pv_titled_records() = default;
  pv_titled_records(const pv_titled_records& other) { *this = other; }
  pv_titled_records& operator=(const pv_titled_records& other) {
    if (this == &other) return *this;
    clear();
    for (const auto& record : other.records_) append(*record);
    return *this;
  }

  int count() const { return static_cast<int>(records_.size()); }
  const Record* at(int index) const { return isIndex(index) ? records_[static_cast<std::size_t>(index)].get() : nullptr; }
  int find(const char* title) const {
    if (title == nullptr) return -1;
    const std::size_t length = std::strlen(title);
    for (int i = 0; i < count(); ++i) {
      const std::string own = records_[static_cast<std::size_t>(i)]->getTitle();
      if (own.size() == length && compareStartNoCase(own.c_str(), title, static_cast<unsigned>(length)) == 0) return i;
    }
    return -1;
  }
  void append(const Record& record) { records_.push_back(std::make_unique<Record>(record)); }
  bool update(int index, const Record& record) {
    if (!isIndex(index)) return false;
    records_[static_cast<std::size_t>(index)]->copyFrom(&record);
    return true;
  }
  // Deletes the record and folds its comment block into a neighbour.
  bool erase(int index, std::vector<std::string>& commentBlocks) {
    if (!isIndex(index)) return false;
    records_.erase(records_.begin() + index);
    foldCommentBlock(commentBlocks, static_cast<std::size_t>(index));
    return true;
  }
  void clear() { records_.clear(); }
  // Deletes the records from `first` up to `end` (exclusive); their comment blocks are the
  // caller's.
  void eraseRange(int first, int end) { records_.erase(records_.begin() + first, records_.begin() + end); }
  std::vector<const pv_customproperty*> lines() const {
    std::vector<const pv_customproperty*> all;
    for (const auto& record : records_) all.push_back(record.get());
    return all;
  }

 private:
  bool isIndex(int index) const { return index >= 0 && index < count(); }

  std::vector<std::unique_ptr<Record>> records_;
};

}  // namespace halvorn
