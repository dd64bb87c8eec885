#include "security/pv_security_file.h"

#include "xml/pv_xml_dom_helper.h"

namespace halvorn {
namespace pv_security_file {

const char* const kNamespace = "http://www.halvorn.org/xmlns/schema/parvex_security_1_0";
const char* const kSchemaLocation =
    "http://www.halvorn.org/xmlns/schema/parvex_security_1_0 ../config/parvex_security_1_0.xsd";

pv_xml_element createDocument(pv_xml_dom_helper& helper, const char* rootName) {
  return helper.createDocument(rootName, kNamespace, "mss", kSchemaLocation, "1", "0");
}

bool readChildText(pv_xml_dom_helper& helper, pv_xml_element element, const char* name, std::string& text) {
  const pv_xml_element found = helper.getChildElement(element, name, 0);
  if (found.isNull() || !helper.isValid()) return false;
  text = helper.getText(found);
  return true;
}

void appendTextChild(pv_xml_dom_helper& helper, pv_xml_element element, const char* name, const std::string& value) {
  helper.setText(helper.appendChildElement(element, name), value.c_str());
}

}  // namespace pv_security_file
}  // namespace halvorn
