#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xml/pv_xml_text.h"

namespace halvorn {

// An ordered list of child objects owned by their holder. Copies are deep; append and
// update store copies of the argument (an update with the stored object itself copies
// nothing). Indexes count from 0; get gives null outside the list. Name lookups compare
// ignoring ASCII case and take the first match.
template <class T>
class pv_xml_owned_list {
 public:
  pv_xml_owned_list() = default;
  pv_xml_owned_list(const pv_xml_owned_list& other) { *this = other; }
  pv_xml_owned_list& operator=(const pv_xml_owned_list& other) {
    if (this == &other) return *this;
    std::vector<std::unique_ptr<T>> copies;
    copies.reserve(other.items_.size());
    for (const auto& item : other.items_) copies.emplace_back(new T(*item));
    items_.swap(copies);
    return *this;
  }

  int count() const { return static_cast<int>(items_.size()); }
  const T* get(int index) const { return inRange(index) ? items_[index].get() : nullptr; }
  T* getMutable(int index) { return inRange(index) ? items_[index].get() : nullptr; }

  // The index of the first item whose name (by `nameOf`) equals `name` ignoring case; -1.
  template <class NameOf>
  int indexOfName(const char* name, NameOf nameOf) const {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (pv_xml_text::equalsNoCase((items_[i].get()->*nameOf)(), name)) return static_cast<int>(i);
    }
    return -1;
  }
  template <class NameOf>
  const T* getByName(const char* name, NameOf nameOf) const {
    return get(indexOfName(name, nameOf));
  }

  bool update(int index, const T* item) {
    if (!inRange(index) || item == nullptr) return false;
    if (items_[index].get() != item) *items_[index] = *item;
    return true;
  }
  bool remove(int index) {
    if (!inRange(index)) return false;
    items_.erase(items_.begin() + index);
    return true;
  }
  void append(const T* item) {
    if (item != nullptr) items_.emplace_back(new T(*item));
  }
  void adopt(std::unique_ptr<T> item) { items_.push_back(std::move(item)); }
  void clear() { items_.clear(); }

 private:
  bool inRange(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }

  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace halvorn
