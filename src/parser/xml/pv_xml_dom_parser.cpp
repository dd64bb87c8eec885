/*
 * Sets up one bounded parse and steps in at three parser events: DOCTYPE, element start and
 * element end. The start handler checks depth and attribute lengths before the base class sees the
 * element; the end handler undoes the depth count and, with a record hook set, hands over and
 * frees finished records. Every check that fails goes through refuse, which reports the place and
 * then throws out of the parse.
 */
#include "xml/pv_xml_dom_parser.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "xml/pv_xml_error_reporter.h"
#include "xml_utils/xml_char.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

// The refusal texts are fixed literals, so changing a limit stops the build here until its text is
// changed too.
static_assert(pv_xml_dom_parser::kMaxDepth == 256, "the refusal below names the depth");
static_assert(pv_xml_dom_parser::kMaxValueCharacters == 1048576, "the refusal below names the length");

pv_xml_dom_parser::pv_xml_dom_parser(pv_xml_error_reporter& reporter, const std::string& schemaLocation,
                                     bool namespaces, bool always)
    : xmlu::BudgetedDomParser(xmlu::BoundedMemoryManager::blockBytesFor(kMaxValueCharacters)),
      reporter_(reporter), resolver_(schemaLocation), schemaLocation_(pv_xml_text::toUtf16(schemaLocation)) {
  // Handler and resolver are registered by address, so the reporter passed in must outlive this
  // parser.
  setErrorHandler(&reporter_);
  setXMLEntityResolver(&resolver_);
  setDisableDefaultEntityResolution(true);
  setLoadExternalDTD(false);
  setCreateEntityReferenceNodes(false);
  // Comments and white space between elements are never read: not building them saves time.
  setCreateCommentNodes(false);
  setIncludeIgnorableWhitespace(false);
  // Schema processing needs namespaces, so one flag switches all of these together.
  setDoNamespaces(namespaces);
  setDoSchema(namespaces);
  setValidationSchemaFullChecking(namespaces);
  setLoadSchema(namespaces);
  setValidationScheme(always ? Val_Always : Val_Auto);
  if (!schemaLocation_.empty()) setExternalSchemaLocation(schemaLocation_.c_str());
  getScanner()->setInputBufferSize(xmlu::BoundedMemoryManager::kTextPiece);
}

void pv_xml_dom_parser::refuse(const XMLCh* message) {
  const xercesc::Locator* locator = getScanner()->getLocator();
  const xercesc::SAXParseException refusal(message, locator->getPublicId(), locator->getSystemId(),
                                           locator->getLineNumber(), locator->getColumnNumber());
  // Reported before the throw, because input_refused itself carries neither text nor position.
  reporter_.fatalError(refusal);
  throw input_refused();
}

void pv_xml_dom_parser::doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh* const, const XMLCh* const,
                                    const bool, const bool) {
  refuse(u"DOCTYPE declarations are not allowed");
}

void pv_xml_dom_parser::startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                                     const XMLCh* const elemPrefix,
                                     const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, const XMLSize_t attrCount,
                                     const bool isEmpty, const bool isRoot) {
  // With 255 elements open the next one is accepted as level 256; with 256 open it is refused,
  // even if it is empty.
  if (depth_ + 1 > kMaxDepth) refuse(u"elements are nested deeper than 256 levels");
  for (XMLSize_t i = 0; i < attrCount; ++i) {
    if (xmlu::characterCount(attrList.elementAt(i)->getValue()) > kMaxValueCharacters) {
      refuse(u"an attribute value is longer than 1048576 characters");
    }
  }
  // An empty element is ended by the start itself; the end it may pass on does not count.
  if (!isEmpty) ++depth_;
  inEmptyElement_ = isEmpty;
  BudgetedDomParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
  inEmptyElement_ = false;
}

void pv_xml_dom_parser::endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                                   const bool isRoot, const XMLCh* const elemPrefix) {
  // Without the flag, each empty element would lower the count without having raised it, and
  // deeper nesting would slip past the limit.
  if (!inEmptyElement_ && depth_ > 0) --depth_;
  BudgetedDomParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
  // The element just ended is the current node now.
  xercesc::DOMNode* ended = getCurrentNode();
  if (!takeRecord_ || ended == nullptr || ended->getNodeType() != xercesc::DOMNode::ELEMENT_NODE ||
      !recordMatches_(ended)) {
    return;
  }
  // The element is released right after this call, so the callback must copy what it wants to
  // keep. Where matching records are nested, the inner one ends first and is already gone when the
  // outer one is handed over.
  takeRecord_(static_cast<xercesc::DOMElement*>(ended));
  xercesc::DOMNode* parent = ended->getParentNode();
  if (parent == nullptr) return;
  parent->removeChild(ended)->release();
  // Otherwise the parser's current node would still be the released element.
  setCurrentNode(parent);
}

void pv_xml_dom_parser::setRecordHook(std::function<bool(const xercesc::DOMNode*)> matches,
                                      std::function<void(xercesc::DOMElement*)> take) {
  // Both functions must be set together: endElement tests only takeRecord_ before it calls
  // recordMatches_.
  recordMatches_ = std::move(matches);
  takeRecord_ = std::move(take);
}

}  // namespace halvorn
