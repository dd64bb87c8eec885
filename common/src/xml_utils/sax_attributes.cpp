/*
 * Looks up attribute values in the parser's borrowed list, answering a null SaxString when there
 * is no list or no name to search for.
 */
#include "xml_utils/sax_attributes.h"

namespace xmlu {

SaxString SaxAttributes::value(const SaxString& qualifiedName) const
{
  if (m_attributes == nullptr || qualifiedName.data() == nullptr) return SaxString();
  return SaxString(m_attributes->getValue(qualifiedName.data()));
}

SaxString SaxAttributes::value(const SaxString& uri, const SaxString& localName) const
{
  if (m_attributes == nullptr || localName.data() == nullptr) return SaxString();
  static const XMLCh empty[] = {0};
  // A null URI is searched as the empty one, meaning no namespace.
  const XMLCh* uriText = uri.data() != nullptr ? uri.data() : empty;
  return SaxString(m_attributes->getValue(uriText, localName.data()));
}

}  // namespace xmlu
