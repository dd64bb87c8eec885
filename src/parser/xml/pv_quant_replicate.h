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

// The "replicate" protocol: a parameter list and nothing else.
class pv_quant_replicate : public pv_xml_element_subclass<pv_quant_replicate, pv_quant_parameters> {
 public:
  std::string getSchemaType() const override { return "mqm:replicateType"; }
};

}  // namespace halvorn
