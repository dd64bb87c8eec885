#pragma once

#include <functional>
#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "xml/pv_xml_schema_resolver.h"
#include "xml_utils/budgeted_dom_parser.h"

namespace halvorn {

class pv_xml_error_reporter;

// The DOM parser of the document helper, set up safely for one parse: DOCTYPE declarations
// are refused as a fatal error at the declaration (nothing after it is read), external DTDs
// are never loaded, default entity resolution is off and schemas come only through the
// local resolver of the caller's schema location. Elements nested deeper than kMaxDepth
// levels are refused the same way, before the parser (and a validation pass) spends its time
// on them and before anything walks such a tree. An attribute value of more than
// kMaxValueCharacters characters is refused as its element starts, and the parser may not
// build a block much longer than such a value (a text, a name, a comment): a longer one ends
// the parse, whatever the document's encoding. The document is read within the budget of
// xmlu::BudgetedDomParser: its nodes and the memory of the parse grow at most in proportion to the
// bytes read (parseCounted; refusal() tells why a parse was ended).
class pv_xml_dom_parser : public xmlu::BudgetedDomParser {
 public:
  // Thrown out of the parse after the refusal was reported.
  struct input_refused {};

  // Deepest nesting of elements read; the library's files nest a dozen levels at most.
  static constexpr int kMaxDepth = 256;
  // Longest attribute value or text, in characters; the library's files hold names, numbers and
  // short notes.
  static constexpr std::size_t kMaxValueCharacters = std::size_t(1) << 20;

  // `namespaces`: namespaces, schema processing and full schema checking; `always`:
  // validation always, else only when the document names a grammar.
  pv_xml_dom_parser(pv_xml_error_reporter& reporter, const std::string& schemaLocation, bool namespaces,
                    bool always);

  void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                   const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset) override;
  void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, const XMLSize_t attrCount,
                    const bool isEmpty, const bool isRoot) override;
  void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                  const XMLCh* const elemPrefix) override;

  // Hands each element that `matches` to `take` as it ends, within the parse, and then takes it
  // and its subtree out of the tree and releases them (the document reuses their memory): the
  // tree holds one such record at a time, so a file of many records is read in memory that
  // follows one record, not the file.
  void setRecordHook(std::function<bool(const xercesc::DOMNode*)> matches,
                     std::function<void(xercesc::DOMElement*)> take);

  // Why the parse was ended by its bounds (None: it was not).
  xmlu::BoundedMemoryManager::Refusal refusal() const { return memory().refusal(); }

 private:
  // Reports `message` as a fatal error at the current place and throws input_refused.
  [[noreturn]] void refuse(const XMLCh* message);

  std::function<bool(const xercesc::DOMNode*)> recordMatches_;
  std::function<void(xercesc::DOMElement*)> takeRecord_;
  pv_xml_error_reporter& reporter_;
  pv_xml_schema_resolver resolver_;
  std::u16string schemaLocation_;
  int depth_ = 0;                // elements open
  bool inEmptyElement_ = false;  // the start of an empty element is being handled
};

}  // namespace halvorn
