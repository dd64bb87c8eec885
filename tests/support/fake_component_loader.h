#pragma once

// Loading a fake maker component, or a plug-in, in a test. A library stays loaded for the
// process's life, as the COM run time keeps the servers it loads.

#include <dlfcn.h>

#include <string>

#include "platform/com/interfaces.h"

// The function that `library` exports as `name`, as a pointer of type F; null when the library
// is null or exports no such name.
template <class F>
F exportedFunction(void* library, const std::string& name) {
    if (library == nullptr) return nullptr;
    return reinterpret_cast<F>(::dlsym(library, name.c_str()));
}

// Loads the fake component at `path` and registers it into the registry that the test points
// HALVORN_REGISTRY_DIR at. Gives what its DllRegisterServer answers, E_FAIL when the library
// cannot be loaded or has no such export; `library` (when given) receives the loaded library.
inline HRESULT registerFakeComponent(const char* path, void** library = nullptr) {
    void* loaded = ::dlopen(path, RTLD_NOW);
    if (library != nullptr) *library = loaded;
    const auto registerServer = exportedFunction<HRESULT (*)()>(loaded, "DllRegisterServer");
    return registerServer == nullptr ? E_FAIL : registerServer();
}
