#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_parameter.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// The "parameter" children of a quantitation settings element; the base of every settings
// class that carries them, whose members follow the list.
class pv_quant_parameters : public pv_xml_element_class<pv_quant_parameters> {
 public:
  std::string getSchemaType() const override { return "mqm:parametersType"; }

  PV_XML_NAMED_LIST_ACCESSORS(Parameter, Parameters, pv_quant_parameter, parameters_, "mqm:parameterType")

 protected:
  friend class pv_xml_members;
  // Also the member list of the derived classes that add nothing to the parameters.
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("parameter", self.parameters_);
  }

  pv_xml_owned_list<pv_quant_parameter> parameters_;
};

}  // namespace halvorn
