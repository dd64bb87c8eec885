#include "app/engine_library_version.h"

#include <dlfcn.h>

namespace wizard {

namespace {

// The engine library's file name (set at build time) and the name of its version export.
constexpr char kEngineLibrary[] = HALVORN_ENGINE_LIBRARY;
constexpr char kVersionExport[] = "RaxoLibraryVersion";

using VersionFunction = const char* (*)();

}  // namespace

std::wstring loadedEngineVersion() {
  void* library = dlopen(kEngineLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return std::wstring();
  std::wstring version;
  const auto function = reinterpret_cast<VersionFunction>(dlsym(library, kVersionExport));
  const char* text = function != nullptr ? function() : nullptr;
  if (text != nullptr) version.assign(text, text + std::char_traits<char>::length(text));
  dlclose(library);  // balances the reference that dlopen took
  return version;
}

}  // namespace wizard
