/*
 * Gives the build's version text as a wide string.
 */
#include "app/program_version.h"

namespace wizard {

std::wstring programVersion() {
  const std::string version = HALVORN_VERSION;
  // Widens char by char without decoding, so the text must be ASCII.
  return std::wstring(version.begin(), version.end());
}

}  // namespace wizard
