/*
 * Finds the folder by asking the dynamic loader which file holds the address of this very
 * function.
 */
#include "xml_utils/schema_folder.h"

#include <dlfcn.h>

namespace xmlu {

std::string defaultSchemaFolder()
{
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&defaultSchemaFolder), &info) == 0 ||
      info.dli_fname == nullptr) {
    return "schemas";
  }
  std::string library(info.dli_fname);
  const std::size_t slash = library.find_last_of('/');
  // A library at /opt/x/bin/liba.so gives /opt/x/bin/schemas; a bare liba.so gives ./schemas.
  const std::string folder = slash == std::string::npos ? "." : library.substr(0, slash);
  return folder + "/schemas";
}

}  // namespace xmlu
