#pragma once
// Small Unimod documents for the tests, and the places of the schema and the public file.

#include <string>

#include "../parser/temp_folder.h"

namespace umod_test {

const char* const kNamespace = "http://www.unimod.org/xmlns/schema/unimod_2";
const char* const kPublicFile = "/usr/share/openms/CHEMISTRY/unimod.xml";

inline std::string schemaSource() { return std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/unimod_2.xsd"; }

// Copies the schema into `folder` as "unimod_2.xsd" and gives its path.
inline std::string copySchema(const halvorn_test::TempFolder& folder) {
  return folder.write("unimod_2.xsd", halvorn_test::TempFolder::read(schemaSource()));
}

// A document with the given container contents; a null content leaves the container out.
inline std::string document(const char* elements, const char* modifications, const char* aminoAcids,
                            const char* bricks) {
  std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<umod:unimod xmlns:umod=\"") +
                     kNamespace + "\" majorVersion=\"2\" minorVersion=\"0\">\n";
  auto add = [&](const char* name, const char* content) {
    if (content != nullptr) text += std::string("<umod:") + name + ">" + content + "</umod:" + name + ">\n";
  };
  add("elements", elements);
  add("modifications", modifications);
  add("amino_acids", aminoAcids);
  add("mod_bricks", bricks);
  return text + "</umod:unimod>\n";
}

}  // namespace umod_test
