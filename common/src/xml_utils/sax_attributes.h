#pragma once
// The attributes of the start tag being reported, borrowed from the parser for the
// duration of one startElement call.

#include <xercesc/sax2/Attributes.hpp>

#include "xml_utils/sax_string.h"

namespace xmlu {

class SaxAttributes {
public:
  explicit SaxAttributes(const xercesc::Attributes* attributes) : m_attributes(attributes) {}

  // The value of the attribute with that qualified name; data() is null when absent.
  SaxString value(const SaxString& qualifiedName) const;
  // The value of the attribute with that namespace URI and local name.
  SaxString value(const SaxString& uri, const SaxString& localName) const;

private:
  const xercesc::Attributes* m_attributes;
};

}  // namespace xmlu
