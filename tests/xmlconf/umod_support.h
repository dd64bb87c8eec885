#pragma once
// Small Unimod documents for the tests, and the places of the schema and the public file.

#include <string>

#include "../parser/temp_folder.h"
#include "umod_documents.h"

namespace umod_test {

const char* const kPublicFile = "/usr/share/openms/CHEMISTRY/unimod.xml";

inline std::string schemaSource() { return std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/unimod_2.xsd"; }

// Copies the schema into `folder` as "unimod_2.xsd" and gives its path.
inline std::string copySchema(const halvorn_test::TempFolder& folder) {
  return folder.write("unimod_2.xsd", halvorn_test::TempFolder::read(schemaSource()));
}

}  // namespace umod_test
