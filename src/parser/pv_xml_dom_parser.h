#pragma once

#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "pv_xml_schema_resolver.h"

namespace halvorn {

class pv_xml_error_reporter;

// The DOM parser of the document helper, set up safely for one parse: DOCTYPE declarations
// are refused as a fatal error at the declaration (nothing after it is read), external DTDs
// are never loaded, default entity resolution is off and schemas come only through the
// local resolver of the caller's schema location.
class pv_xml_dom_parser : public xercesc::XercesDOMParser {
 public:
  // Thrown out of the parse after the refusal was reported.
  struct doctype_refused {};

  // `namespaces`: namespaces, schema processing and full schema checking; `always`:
  // validation always, else only when the document names a grammar.
  pv_xml_dom_parser(pv_xml_error_reporter& reporter, const std::string& schemaLocation, bool namespaces,
                    bool always);

  void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                   const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset) override;

 private:
  pv_xml_error_reporter& reporter_;
  pv_xml_schema_resolver resolver_;
  std::u16string schemaLocation_;
};

}  // namespace halvorn
