/*
 * Configures a Xerces DOM parser for one parse and stops that parse at a DOCTYPE declaration.
 */
#include "pv_xml_dom_parser.h"

#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "pv_xml_error_reporter.h"
#include "pv_xml_text.h"

namespace halvorn {

pv_xml_dom_parser::pv_xml_dom_parser(pv_xml_error_reporter& reporter, const std::string& schemaLocation,
                                     bool namespaces, bool always)
    : reporter_(reporter), resolver_(schemaLocation), schemaLocation_(pv_xml_text::toUtf16(schemaLocation)) {
  setErrorHandler(&reporter_);
  setXMLEntityResolver(&resolver_);
  // Without this, Xerces would fall back on its own look-up for an entity that the resolver does
  // not supply.
  setDisableDefaultEntityResolution(true);
  setLoadExternalDTD(false);
  setCreateEntityReferenceNodes(false);
  // Comments and white space between elements are never read: not building them saves time.
  setCreateCommentNodes(false);
  setIncludeIgnorableWhitespace(false);
  // Schema processing depends on namespaces, so one flag switches all four settings together.
  setDoNamespaces(namespaces);
  setDoSchema(namespaces);
  setValidationSchemaFullChecking(namespaces);
  setLoadSchema(namespaces);
  setValidationScheme(always ? Val_Always : Val_Auto);
  if (!schemaLocation_.empty()) setExternalSchemaLocation(schemaLocation_.c_str());
}

void pv_xml_dom_parser::doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh* const, const XMLCh* const,
                                    const bool, const bool) {
  // The thrown type carries no data, so the refusal is reported first, with the position from the
  // scanner's locator. The throw is what ends the scan, and whoever starts the parse has to catch
  // doctype_refused.
  static const XMLCh kMessage[] = u"DOCTYPE declarations are not allowed";
  const xercesc::Locator* locator = getScanner()->getLocator();
  const xercesc::SAXParseException refusal(kMessage, locator->getPublicId(), locator->getSystemId(),
                                           locator->getLineNumber(), locator->getColumnNumber());
  reporter_.fatalError(refusal);
  throw doctype_refused();
}

}  // namespace halvorn
