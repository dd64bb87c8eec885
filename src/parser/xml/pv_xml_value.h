#pragma once

namespace halvorn {

// One simple member of an element class: its value, its default and the have flag that
// says whether the member is present. get gives the value whether or not it is present.
template <class T>
class pv_xml_value {
 public:
  explicit pv_xml_value(T defaultValue = T()) : default_(defaultValue), value_(defaultValue) {}

  bool have() const { return have_; }
  const T& get() const { return value_; }
  void set(const T& value) {
    value_ = value;
    have_ = true;
  }
  // A new value; the have flag keeps its state.
  void replace(const T& value) { value_ = value; }
  void drop() {
    value_ = default_;
    have_ = false;
  }

 private:
  T default_;
  T value_;
  bool have_ = false;
};

}  // namespace halvorn
