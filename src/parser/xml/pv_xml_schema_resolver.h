#pragma once

#include <map>
#include <string>

#include <xercesc/util/XMLEntityResolver.hpp>

namespace halvorn {

// Serves the schemas that the caller's schema location names, from the local paths given
// there, and nothing else: the parser asks it for every external resource (schema grammars
// and imports, external entities, DTDs) and default resolution is off, so a document's own
// schema-location hint (an http address, say) is never fetched.
//
// The location is the XML Schema "schemaLocation" list: namespace, blank, path, blank, ...
// A path may carry "%20" for blanks. A relative path is looked up beside the document,
// then from the working folder.
class pv_xml_schema_resolver : public xercesc::XMLEntityResolver {
 public:
  explicit pv_xml_schema_resolver(const std::string& schemaLocation);

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

 private:
  std::string findFile(const std::string& path, const std::string& baseUri) const;

  std::map<std::string, std::string> pathByNamespace_;
};

}  // namespace halvorn
