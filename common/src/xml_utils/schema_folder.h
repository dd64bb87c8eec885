#pragma once
// The system's schema folder: "schemas" beside the library that holds this code (the
// build's bin folder), where the build installs the engine's .xsd files.

#include <string>

namespace xmlu {

// UTF-8 path of the folder, without a trailing "/".
std::string defaultSchemaFolder();

}  // namespace xmlu
