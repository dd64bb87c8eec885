// comreg: registers or unregisters COM server libraries in the registry stand-in, as regsvr32
// does: loads each library and calls its DllRegisterServer (or, with -u, DllUnregisterServer).
//
//   comreg [-u] [-s] LIBRARY...
//
// -u unregisters, -s prints nothing on success. The registry folder is HALVORN_REGISTRY_DIR
// (default ~/.config/halvorn/registry). Exit status 0 when every library succeeded, 1 for a
// failing call (its HRESULT, the HRESULT's text and, for a damaged hive, the store's message
// naming the file and line go to standard error), 2 for a library that cannot be loaded or
// lacks the entry point, 3 for usage.

#include "pal/code_cvt.h"
#include "platform/com/hresult_text.h"
#include "platform/registry/hive_store.h"
#include "platform/win/win_types.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using EntryPoint = HRESULT (*)();

int usage() {
  std::fprintf(stderr, "usage: comreg [-u] [-s] LIBRARY...\n");
  return 3;
}

int processLibrary(const std::string& path, bool unregister, bool silent) {
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "comreg: cannot load %s: %s\n", path.c_str(), dlerror());
    return 2;
  }
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, entryName));
  if (entry == nullptr) {
    std::fprintf(stderr, "comreg: %s has no entry point %s\n", path.c_str(), entryName);
    dlclose(handle);
    return 2;
  }
  const HRESULT hr = entry();
  // The library stays loaded: objects of its module may still be referenced by static state.
  if (FAILED(hr)) {
    std::fprintf(stderr, "comreg: %s in %s failed: 0x%08X %s\n", entryName, path.c_str(), static_cast<unsigned>(hr),
                 PAL::toUtf8(com::hresultText(hr)).c_str());
    // A damaged hive is left as it is; say which file and line, as the store tells it.
    if (hr == HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT))
      std::fprintf(stderr, "comreg: %s\n",
                   registry::HiveStore::failureText(registry::Hive::ClassesRoot, ERROR_REGISTRY_CORRUPT).c_str());
    return 1;
  }
  if (!silent) std::printf("comreg: %s in %s succeeded.\n", entryName, path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool silent = false;
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-u" || arg == "/u")
      unregister = true;
    else if (arg == "-s" || arg == "/s")
      silent = true;
    else if (!arg.empty() && arg[0] == '-')
      return usage();
    else
      libraries.push_back(arg);
  }
  if (libraries.empty()) return usage();
  int status = 0;
  for (const std::string& library : libraries) {
    const int result = processLibrary(library, unregister, silent);
    if (result > status) status = result;
  }
  return status;
}
