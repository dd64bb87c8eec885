#pragma once

#include <string>

#include "xml/pv_xml_element.h"
#include "xml/pv_xml_ivalidatable.h"
#include "xml/pv_xml_member_io.h"

namespace halvorn {

class pv_xml_dom_helper;
class pv_xml_schema;

// The whole-object part of the element-class pattern, for a class C that lists its members
// in visitMembers (pv_xml_member_io.h) and names its schema type in getSchemaType:
// copyFrom (a deep copy, as C's copy assignment makes it), defaultValues, the shallow and
// deep checks against a loaded schema, and the element read and write (internal to the
// library: the file classes and holders call them). Base is pv_xml_IValidatable, or the
// element class that gives C its first members (such as a parameter list), in which case
// C's visitMembers lists Base's members too.
template <class C, class Base>
class pv_xml_element_subclass : public Base {
 public:
  virtual ~pv_xml_element_subclass() = default;

  void copyFrom(const C* other) {
    if (other != nullptr && other != this) self() = *other;
  }
  void defaultValues() { self() = C(); }

  std::string validateShallow(const pv_xml_schema* schema) const override {
    return pv_xml_members::validate(self(), schema, false);
  }
  std::string validateDeep(const pv_xml_schema* schema) const override {
    return pv_xml_members::validate(self(), schema, true);
  }

  bool readElement(pv_xml_dom_helper& helper, pv_xml_element element) {
    return pv_xml_members::read(self(), helper, element);
  }
  bool writeElement(pv_xml_dom_helper& helper, pv_xml_element element) const {
    return pv_xml_members::write(self(), helper, element);
  }

 private:
  C& self() { return static_cast<C&>(*this); }
  const C& self() const { return static_cast<const C&>(*this); }
};

template <class C>
using pv_xml_element_class = pv_xml_element_subclass<C, pv_xml_IValidatable>;

}  // namespace halvorn
