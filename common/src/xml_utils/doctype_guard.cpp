/*
 * Ends the parse at a reported DOCTYPE and passes comments on to be counted, both through the
 * parse's dispatcher.
 */
#include "xml_utils/doctype_guard.h"

#include <xercesc/sax/SAXParseException.hpp>

#include "xml_utils/sax_dispatcher.h"

namespace xmlu {

void DoctypeGuard::startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId)
{
  static const XMLCh message[] = u"DOCTYPE declarations are not allowed";
  const xercesc::Locator* locator = m_dispatcher->locator();
  // Without a locator the error carries null ids and position 0.
  const xercesc::SAXParseException refusal(
      message, locator != nullptr ? locator->getPublicId() : nullptr,
      locator != nullptr ? locator->getSystemId() : nullptr,
      locator != nullptr ? locator->getLineNumber() : 0,
      locator != nullptr ? locator->getColumnNumber() : 0);
  m_dispatcher->fatalError(refusal);
  // Should fatalError return, this throw still ends the parse.
  throw xercesc::SAXParseException(refusal);
}

void DoctypeGuard::comment(const XMLCh*, const XMLSize_t)
{
  m_dispatcher->countNode();
}

}  // namespace xmlu
