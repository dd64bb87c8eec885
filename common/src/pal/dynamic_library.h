#pragma once

#include <string>

namespace PAL {

// Loading of shared libraries from a given folder and naming a module's own file.
//
// A module handle is the handle that dlopen() gives; the null handle names the program
// itself. File names are used exactly as the caller passes them (callers pass the
// platform's own file name, e.g. "libraxo_ds_text.so"), and folders are joined with '/'.
// A library's own dependencies are found through its run path ($ORIGIN), which stands in
// for the altered search path of the original platform.
using ModuleHandle = void*;

// The module's full file name (UTF-16). A handle that does not name a loaded module is
// WindowsError 6 (dynlib, line 28).
std::wstring moduleFileName(ModuleHandle module);

// The module's file name up to, not including, its last '/'; empty when there is none.
std::wstring moduleDirectory(ModuleHandle module);

// The handle of the loaded module that holds `address` (a function or object of that
// module), for code that must find its own module; WindowsError 126 when none does.
ModuleHandle moduleOfAddress(const void* address);

// Loads `fileName` from `directory` into `module`.
//  1. When `module` is already set: returns false and does nothing.
//  2. path = directory + "/" (unless it ends with '/') + fileName; with an empty
//     directory, path = fileName (the system's search order).
//  3. dlopen(path, RTLD_NOW | extraFlags); on success stores the handle, returns true.
//  4. When that fails because the file (or a library it needs) does not exist and
//     retryBareName is set, tries once more with the bare file name in the system's
//     search order.
//  5. Still nothing: WindowsError (dynlib, line 105) with 126 (module not found) when the
//     last attempt found no module, else 193 (not a loadable module); `module` stays
//     null.
bool loadLibrary(const std::wstring& fileName, const std::wstring& directory,
                 ModuleHandle& module, bool retryBareName, int extraFlags = 0);

}  // namespace PAL
