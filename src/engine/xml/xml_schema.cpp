#include "eng/xml_schema.h"

#include "pal/file_path.h"
#include "pal/percent_decode.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {

const wchar_t* const kSchemaBase = L"http://www.halvorn.com";
const wchar_t* const kXsiNamespace = L"http://www.w3.org/2001/XMLSchema-instance";

const wchar_t* const kSchemaTypes = L"raxo_types_1";
const wchar_t* const kSchemaProcOpts = L"raxo_proc_opts_1";
const wchar_t* const kSchemaPklArchive = L"raxo_pkl_archive_1";
const wchar_t* const kSchemaProject = L"raxo_project_1";
const wchar_t* const kSchemaSearchStatus = L"raxo_search_status_1";

std::wstring schemaNamespace(const std::wstring& schemaName)
{
  return std::wstring(kSchemaBase) + L"/xmlns/schema/" + schemaName;
}

std::wstring schemaFileName(const std::wstring& schemaName)
{
  return schemaName + L".xsd";
}

std::set<std::wstring> knownSchemaFiles()
{
  std::set<std::wstring> names;
  for (const wchar_t* name : {kSchemaTypes, kSchemaProcOpts, kSchemaPklArchive, kSchemaProject,
                              kSchemaSearchStatus}) {
    names.insert(schemaFileName(name));
  }
  return names;
}

namespace {

// A segment's bytes with every byte outside RFC 3986's unreserved set percent-escaped
// (PAL::fileUrlPath; a segment holds no "/"), so that the URL decodes to exactly these bytes.
std::wstring escapedName(const std::wstring& name)
{
  const std::string escaped = PAL::fileUrlPath(PAL::fileNameToBytes(name));  // ASCII only
  return std::wstring(escaped.begin(), escaped.end());
}

}  // namespace

std::wstring fileUrl(const PAL::FilePath& folder)
{
  std::wstring url = L"file://";
  if (!folder.rootText().empty()) {
    // A stored Windows path: its drive ("C:") as written, a network path as "//host/share".
    url += L'/';
    if (folder.hasHost()) {
      url += L"//" + escapedName(folder.host());
      if (!folder.volume().empty()) url += L"/" + escapedName(folder.volume());
    } else {
      url += folder.volume();
    }
  }
  for (std::size_t i = 0; i < folder.segmentCount(); ++i) url += L"/" + escapedName(folder.segment(i));
  if (folder.segmentCount() == 0) url += L'/';
  return url;
}

std::wstring schemaLocationPair(const std::wstring& namespaceUri, const std::wstring& fileName,
                                const PAL::FilePath& folder)
{
  std::wstring pair = namespaceUri + L" ";
  pair += folder.isEmpty() ? namespaceUri : fileUrl(folder);
  if (pair.back() != L'/') pair += L'/';
  pair += fileName;
  return pair;
}

}  // namespace raxoeng
