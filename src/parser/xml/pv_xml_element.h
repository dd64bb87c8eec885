#pragma once

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace halvorn {

// A handle on one element of a document of the XML document helper; null means missing.
// Owns nothing; valid while the document that holds the element lives.
class pv_xml_element {
 public:
  pv_xml_element() = default;
  explicit pv_xml_element(xercesc::DOMElement* element) : element_(element) {}

  bool isNull() const { return element_ == nullptr; }
  xercesc::DOMElement* get() const { return element_; }

 private:
  xercesc::DOMElement* element_ = nullptr;
};

}  // namespace halvorn
