#pragma once

#include <memory>

namespace halvorn {

// An optional child object owned by its element object, with a have flag. Copies are deep;
// set stores a copy of the argument (null drops the child).
template <class T>
class pv_xml_owned_child {
 public:
  pv_xml_owned_child() = default;
  pv_xml_owned_child(const pv_xml_owned_child& other) { *this = other; }
  pv_xml_owned_child& operator=(const pv_xml_owned_child& other) {
    if (this == &other) return *this;
    child_.reset(other.child_ ? new T(*other.child_) : nullptr);
    have_ = other.have_;
    return *this;
  }

  bool have() const { return have_; }
  const T* get() const { return child_.get(); }
  T* getMutable() { return child_.get(); }
  void set(const T* child) {
    if (child == nullptr) return drop();
    if (child == child_.get()) {
      have_ = true;
      return;
    }
    child_.reset(new T(*child));
    have_ = true;
  }
  void adopt(std::unique_ptr<T> child) {
    child_ = std::move(child);
    have_ = child_ != nullptr;
  }
  void drop() {
    child_.reset();
    have_ = false;
  }

 private:
  std::unique_ptr<T> child_;
  bool have_ = false;
};

}  // namespace halvorn
