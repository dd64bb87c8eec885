#include "eng/xml_schema.h"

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

std::wstring fileUrl(const PAL::FilePath& folder)
{
  const std::wstring& text = folder.text();
  // A POSIX path brings its own leading "/": "file://" + "/tmp/x" is "file:///tmp/x".
  std::wstring url = (!text.empty() && text[0] == L'/') ? L"file://" : L"file:///";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (PAL::isFileNameByteUnit(text, i)) {
      static const wchar_t kHex[] = L"0123456789ABCDEF";
      const unsigned byte = static_cast<unsigned>(c) - 0xDC00;
      url += L'%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    } else if (c == L'\\') {
      url += L'/';
    } else if (c == L' ') {
      url += L"%20";
    } else {
      url += c;
    }
  }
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
