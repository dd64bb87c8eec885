#pragma once
// Serves the system's own schema files, and nothing else, to the parser.
//
// Every request of the parser for an external resource (schema grammar, import, include,
// redefine, external entity, DTD) comes here. A schema request whose location ends in one
// of the allowed file names is answered with that file read from the local schema folder;
// every other request is refused (null), and with the parser's default resolution switched
// off (see DoctypeGuard and the readers' set-up) nothing is ever fetched from elsewhere,
// neither from the network nor from another folder.

#include <set>
#include <string>

#include <xercesc/util/XMLEntityResolver.hpp>

namespace xmlu {

class LocalSchemaResolver : public xercesc::XMLEntityResolver {
public:
  // `folder`: the schema folder as a UTF-8 path; `allowedNames`: the schema file names
  // that may be served ("raxo_types_1.xsd", ...).
  LocalSchemaResolver(const std::string& folder, const std::set<std::wstring>& allowedNames);

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

  // The last segment of a location ("/" or "\" separated, query and fragment cut off).
  static std::wstring fileNameOf(const std::wstring& location);

private:
  std::string m_folder;
  std::set<std::wstring> m_allowedNames;
};

}  // namespace xmlu
