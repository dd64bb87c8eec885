/*
 * Joins the name of an outlier method to the inherited parameter list, so the choice and its
 * tuning values travel together.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_parameters.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// The "outliers" settings of a method: parameters and a method name.
class pv_quant_outliers : public pv_xml_element_subclass<pv_quant_outliers, pv_quant_parameters> {
 public:
  std::string getSchemaType() const override { return "mqm:outliersType"; }

  PV_XML_TEXT_ACCESSORS(Method, method_, "mqm:outlierType")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    // Listed again because the base class function is hidden by this one; the parameters come
    // before the method attribute.
    v.list("parameter", self.parameters_);
    v.attribute("method", self.method_);
  }

  pv_xml_value<std::string> method_;
};

}  // namespace halvorn
