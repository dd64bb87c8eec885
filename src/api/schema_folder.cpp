/*
 * Joins "schemas" to the help directory, adding a slash unless one ends it; an empty directory
 * gives plain "schemas".
 */
#include "schema_folder.h"

#include "api_module.h"

#include <string>

namespace raxoapi {

PAL::FilePath schemaFolder() {
  std::wstring folder = errorSource().helpDirectory();
  if (!folder.empty() && folder.back() != L'/') folder.push_back(L'/');
  return PAL::FilePath(folder + L"schemas", PAL::FilePath::kNameSpacePosix);
}

}  // namespace raxoapi
