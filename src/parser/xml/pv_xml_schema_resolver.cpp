#include "xml/pv_xml_schema_resolver.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "core/pv_regular_file.h"
#include "core/pv_text_utils.h"
#include "xml/pv_xml_text.h"

namespace halvorn {
namespace {

// Largest schema file that is read; the library's schemas are a few kilobytes.
const std::size_t kMaxSchemaBytes = 4 * 1024 * 1024;

bool isSchemaRequest(xercesc::XMLResourceIdentifier::ResourceIdentifierType type) {
  using RI = xercesc::XMLResourceIdentifier;
  return type == RI::SchemaGrammar || type == RI::SchemaImport || type == RI::SchemaInclude ||
         type == RI::SchemaRedefine;
}

bool isRegularFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The folder of a local document id ("file://" URL or path), with a trailing "/"; empty
// when the id names no folder.
std::string folderOf(std::string id) {
  if (id.compare(0, 7, "file://") == 0) id = decodeUrlEscapes(id.substr(7));
  const std::size_t slash = id.find_last_of('/');
  return slash == std::string::npos ? std::string() : id.substr(0, slash + 1);
}

}  // namespace

pv_xml_schema_resolver::pv_xml_schema_resolver(const std::string& schemaLocation) {
  std::istringstream words(schemaLocation);
  std::string space;
  std::string path;
  while (words >> space >> path) pathByNamespace_.emplace(space, decodeUrlEscapes(path));
}

std::string pv_xml_schema_resolver::findFile(const std::string& path, const std::string& baseUri) const {
  if (!path.empty() && path[0] == '/') return path;
  const std::string beside = folderOf(baseUri) + path;
  if (isRegularFile(beside)) return beside;
  return path;
}

xercesc::InputSource* pv_xml_schema_resolver::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
  // With default resolution off, null refuses the request without any fetch.
  if (resource == nullptr || !isSchemaRequest(resource->getResourceIdentifierType())) return nullptr;
  const auto known = pathByNamespace_.find(pv_xml_text::toUtf8(resource->getNameSpace()));
  if (known == pathByNamespace_.end()) return nullptr;

  const std::string path = findFile(known->second, pv_xml_text::toUtf8(resource->getBaseURI()));
  std::string bytes;
  if (!readRegularFile(path, bytes, kMaxSchemaBytes)) return nullptr;
  const std::u16string id = pv_xml_text::toUtf16(path);
  auto* owned = new XMLByte[bytes.empty() ? 1 : bytes.size()];
  std::copy(bytes.begin(), bytes.end(), owned);
  return new xercesc::MemBufInputSource(owned, bytes.size(), id.c_str(), true);
}

}  // namespace halvorn
