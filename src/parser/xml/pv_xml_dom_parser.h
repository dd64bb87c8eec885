#pragma once

#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "xml/pv_xml_schema_resolver.h"
#include "xml_utils/bounded_memory_manager.h"

namespace halvorn {

class pv_xml_error_reporter;

// The memory of one parse, made before the parser (a base class listed first) and released
// after it and its document.
struct pv_xml_parse_memory {
  pv_xml_parse_memory();
  xmlu::BoundedMemoryManager memory_;
};

// The DOM parser of the document helper, set up safely for one parse: DOCTYPE declarations
// are refused as a fatal error at the declaration (nothing after it is read), external DTDs
// are never loaded, default entity resolution is off and schemas come only through the
// local resolver of the caller's schema location. Elements nested deeper than kMaxDepth
// levels are refused the same way, before the parser (and a validation pass) spends its time
// on them and before anything walks such a tree. An attribute value of more than
// kMaxValueCharacters characters is refused as its element starts, and the parser may not
// build a block much longer than such a value (a text, a name, a comment): a longer one ends
// the parse, whatever the document's encoding (valueTooLong()).
class pv_xml_dom_parser : private pv_xml_parse_memory, public xercesc::XercesDOMParser {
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

  // True once the parse ended on a value longer than the parser could build.
  bool valueTooLong() const { return memory_.refused(); }

 private:
  // Reports `message` as a fatal error at the current place and throws input_refused.
  [[noreturn]] void refuse(const XMLCh* message);

  pv_xml_error_reporter& reporter_;
  pv_xml_schema_resolver resolver_;
  std::u16string schemaLocation_;
  int depth_ = 0;                // elements open
  bool inEmptyElement_ = false;  // the start of an empty element is being handled
};

}  // namespace halvorn
