#include "xml_utils/local_schema_resolver.h"

#include <fstream>
#include <iterator>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "pal/code_cvt.h"
#include "pal/percent_decode.h"
#include "pal/utf8_lenient.h"
#include "xml_utils/xml_char.h"

namespace xmlu {

namespace {

bool isSchemaRequest(xercesc::XMLResourceIdentifier::ResourceIdentifierType type)
{
  using RI = xercesc::XMLResourceIdentifier;
  return type == RI::SchemaGrammar || type == RI::SchemaImport || type == RI::SchemaInclude ||
         type == RI::SchemaRedefine;
}

// Largest schema file that is read; the system's schemas are a few kilobytes.
const std::streamsize kMaxSchemaBytes = 4 * 1024 * 1024;

}  // namespace

LocalSchemaResolver::LocalSchemaResolver(const std::string& folder,
                                         const std::set<std::wstring>& allowedNames)
    : m_folder(folder), m_allowedNames(allowedNames)
{
}

std::wstring LocalSchemaResolver::fileNameOf(const std::wstring& location)
{
  std::wstring path = location.substr(0, location.find_first_of(L"?#"));
  const std::size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

xercesc::InputSource* LocalSchemaResolver::resolveEntity(xercesc::XMLResourceIdentifier* resource)
{
  if (resource == nullptr || !isSchemaRequest(resource->getResourceIdentifierType())) {
    return nullptr;
  }
  const std::wstring name = fileNameOf(toWide(resource->getSystemId()));
  if (m_allowedNames.count(name) == 0) return nullptr;

  std::string path = m_folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += PAL::fileNameToBytes(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  std::string bytes;
  char chunk[8192];
  while (file && static_cast<std::streamsize>(bytes.size()) <= kMaxSchemaBytes) {
    file.read(chunk, sizeof chunk);
    bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
  }
  if (static_cast<std::streamsize>(bytes.size()) > kMaxSchemaBytes) return nullptr;

  // The buffer id is the file's URL, the base against which the schema's own imports are
  // resolved (and then come back here by their names).
  // The folder's bytes escaped as a URL's path ("#", "?", "%" in a folder name included), so
  // that the id names that very folder.
  const std::string url = "file://" + PAL::fileUrlPath(path);
  const std::u16string id = toXmlCh(std::wstring(url.begin(), url.end()));
  // The source adopts a heap copy of the bytes and deletes it with delete[].
  XMLByte* owned = new XMLByte[bytes.empty() ? 1 : bytes.size()];
  std::copy(bytes.begin(), bytes.end(), owned);
  auto* source = new xercesc::MemBufInputSource(owned, bytes.size(), id.c_str(), true);
  return source;
}

}  // namespace xmlu
