#pragma once

#include <string>

namespace halvorn {

class pv_xml_schema;

// What makes an element object checkable against a loaded schema: its schema type name
// (with prefix, "umod:elem_ref_t") and the shallow and deep checks, each giving "" when the
// object passes and the first problem found otherwise. Element classes derive from it and
// add their own virtual destructor.
class pv_xml_IValidatable {
 public:
  pv_xml_IValidatable() = default;
  pv_xml_IValidatable(const pv_xml_IValidatable&) = default;
  pv_xml_IValidatable& operator=(const pv_xml_IValidatable&) = default;

  virtual std::string getSchemaType() const = 0;
  virtual std::string validateShallow(const pv_xml_schema* schema) const = 0;
  virtual std::string validateDeep(const pv_xml_schema* schema) const = 0;
};

}  // namespace halvorn
