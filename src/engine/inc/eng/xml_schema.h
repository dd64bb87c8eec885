#pragma once
// Names, namespaces and locations of the schemas of the engine's XML formats.
// Each schema has a name; its namespace URI is the schema base, "/xmlns/schema/" and the
// name; its file is the name and ".xsd", read only from the system's schema folder.

#include <set>
#include <string>

#include "pal/file_path.h"

namespace raxoeng {

extern const wchar_t* const kSchemaBase;  // "http://www.halvorn.com"
extern const wchar_t* const kXsiNamespace;

extern const wchar_t* const kSchemaTypes;         // "raxo_types_1"
extern const wchar_t* const kSchemaProcOpts;      // "raxo_proc_opts_1"
extern const wchar_t* const kSchemaPklArchive;    // "raxo_pkl_archive_1"
extern const wchar_t* const kSchemaProject;       // "raxo_project_1"
extern const wchar_t* const kSchemaSearchStatus;  // "raxo_search_status_1"

std::wstring schemaNamespace(const std::wstring& schemaName);
std::wstring schemaFileName(const std::wstring& schemaName);
// The file names of the five schemas: the only ones a reader loads.
std::set<std::wstring> knownSchemaFiles();

// The folder as a file URL: "file://", then "/" and each segment of the path, every byte of a
// segment outside RFC 3986's unreserved set percent-escaped ("%", "#", "?", blanks, "\" in a
// POSIX name, controls, UTF-8 and other bytes alike), so that the URL decodes to exactly the
// path's bytes. A stored Windows path keeps its drive ("file:///C:/...") or network root
// ("file://///host/share/..."). A folder without segments gives "file:///" (after its root).
std::wstring fileUrl(const PAL::FilePath& folder);
// The namespace URI, a space, and the schema's location: the folder's file URL (the
// namespace URI itself for an empty folder), "/" unless already there, the file name.
std::wstring schemaLocationPair(const std::wstring& namespaceUri, const std::wstring& fileName,
                                const PAL::FilePath& folder);

}  // namespace raxoeng
