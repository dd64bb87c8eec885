#pragma once

#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace halvorn {

// Whether an element answers to a name that a reader asks for. The name always matches the
// element's tag as written, prefix included. With a namespace bound, a name asked for without
// a prefix also matches an element of that namespace whatever prefix the writer chose for it
// ("ns0:method" where ns0 names the namespace): a namespace is known by its URI, not by its
// prefix. The element's namespace is the parser's where it processed namespaces, else the
// nearest declaration of the element's prefix on it or its ancestors. An empty name matches
// every element.
class pv_xml_name_match {
 public:
  pv_xml_name_match() = default;
  pv_xml_name_match(const std::string& name, const std::u16string& boundNamespace);

  bool matchesEveryElement() const { return name_.empty(); }
  // `element` must be an element node.
  bool matches(const xercesc::DOMNode* element) const;

 private:
  std::u16string name_;
  std::u16string namespace_;  // empty: none bound, or the name carries a prefix of its own
};

}  // namespace halvorn
