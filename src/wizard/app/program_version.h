#pragma once

#include <string>

namespace wizard {

// The program's version: the project's version, set at build time.
std::wstring programVersion();

}  // namespace wizard
