#pragma once

#include <string>

namespace wizard {

// The version of the engine library when this process has loaded it (through the engine's COM
// server), else empty. The library is looked for among the loaded ones only, never loaded here.
std::wstring loadedEngineVersion();

}  // namespace wizard
