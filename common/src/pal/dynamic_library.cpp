#include "pal/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pal/utf8_lenient.h"
#include "pal/windows_error.h"
#include "platform/win/system_messages.h"

namespace PAL {
namespace {

std::string executablePath()
{
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", &path[0], path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return std::string();
  path.resize(static_cast<size_t>(n));
  return path;
}

bool fileExists(const std::string& path)
{
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// True when a dlopen of `name` failed because a module was not found: the file itself
// (tested directly for a path) or one of its dependencies (told by the loader's message),
// as the module-not-found error of the original platform covers both.
bool notFound(const std::string& name, const char* loaderMessage)
{
  if (name.find('/') != std::string::npos && !fileExists(name)) return true;
  if (loaderMessage == nullptr) return false;
  return std::string(loaderMessage).find("No such file") != std::string::npos;
}

}  // namespace

std::wstring moduleFileName(ModuleHandle module)
{
  if (module == nullptr) {
    const std::string path = executablePath();
    if (path.empty()) throw WindowsError(win::kErrorInvalidHandle, 28, "dynlib");
    return fileNameToWide(path);
  }
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
      map->l_name[0] == '\0') {
    throw WindowsError(win::kErrorInvalidHandle, 28, "dynlib");
  }
  return fileNameToWide(map->l_name);
}

std::wstring moduleDirectory(ModuleHandle module)
{
  const std::wstring fileName = moduleFileName(module);
  const size_t slash = fileName.rfind(L'/');
  if (slash == std::wstring::npos) return std::wstring();
  return fileName.substr(0, slash);
}

ModuleHandle moduleOfAddress(const void* address)
{
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
    throw WindowsError(win::kErrorModNotFound, 28, "dynlib");
  }
  // RTLD_NOLOAD only finds the module already loaded; the extra reference it takes is
  // kept for the life of the process, as modules are never unloaded.
  ModuleHandle module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) throw WindowsError(win::kErrorModNotFound, 28, "dynlib");
  return module;
}

bool loadLibrary(const std::wstring& fileName, const std::wstring& directory, ModuleHandle& module,
                 bool retryBareName, int extraFlags)
{
  if (module != nullptr) return false;
  const std::string name = fileNameToBytes(fileName);
  std::string path = fileNameToBytes(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;

  const int flags = RTLD_NOW | extraFlags;
  ModuleHandle handle = dlopen(path.c_str(), flags);
  bool missing = handle == nullptr && notFound(path, dlerror());
  if (handle == nullptr && missing && retryBareName && !directory.empty()) {
    handle = dlopen(name.c_str(), flags);
    missing = handle == nullptr && notFound(name, dlerror());
  }
  if (handle == nullptr) {
    throw WindowsError(missing ? win::kErrorModNotFound : win::kErrorBadExeFormat, 105, "dynlib");
  }
  module = handle;
  return true;
}

}  // namespace PAL
