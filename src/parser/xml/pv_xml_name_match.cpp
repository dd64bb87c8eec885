/*
 * Compares an element with an asked-for name in two steps: the tag as written, then local name
 * plus namespace URI. The constructor leaves the namespace empty for a name with a colon, which
 * confines such a name to the first step.
 */
#include "xml/pv_xml_name_match.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "xml/pv_xml_text.h"

namespace halvorn {

namespace {

// The URI that `prefix` stands for at `element`: the nearest declaration on it or an ancestor;
// null when there is none (or it is undeclared by an empty value).
const XMLCh* declaredNamespace(const xercesc::DOMNode* element, const std::u16string& prefix) {
  const std::u16string attribute = prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + prefix;
  for (const xercesc::DOMNode* node = element; node != nullptr; node = node->getParentNode()) {
    if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) break;
    const auto* ancestor = static_cast<const xercesc::DOMElement*>(node);
    // The node is looked up first because getAttribute gives an empty text for a missing attribute
    // too. A missing declaration continues with the parent, an empty one ends the search.
    if (ancestor->getAttributeNode(attribute.c_str()) == nullptr) continue;
    const XMLCh* uri = ancestor->getAttribute(attribute.c_str());
    return uri != nullptr && *uri != 0 ? uri : nullptr;
  }
  return nullptr;
}

}  // namespace

pv_xml_name_match::pv_xml_name_match(const std::string& name, const std::u16string& boundNamespace)
    : name_(pv_xml_text::toUtf16(name)) {
  if (name_.find(u':') == std::u16string::npos) namespace_ = boundNamespace;
}

bool pv_xml_name_match::matches(const xercesc::DOMNode* element) const {
  if (name_.empty()) return true;
  const XMLCh* tag = element->getNodeName();
  if (name_ == tag) return true;
  if (namespace_.empty()) return false;
  // "ns0:method" splits into "ns0" and "method"; a plain "method" gets an empty prefix, which
  // stands for the default "xmlns" declaration.
  const std::u16string written(tag);
  const std::size_t colon = written.find(u':');
  const std::u16string prefix = colon == std::u16string::npos ? std::u16string() : written.substr(0, colon);
  const std::u16string local = colon == std::u16string::npos ? written : written.substr(colon + 1);
  if (local != name_) return false;
  const XMLCh* uri = element->getNamespaceURI();
  if (uri == nullptr) uri = declaredNamespace(element, prefix);
  return uri != nullptr && namespace_ == uri;
}

}  // namespace halvorn
