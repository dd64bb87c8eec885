/*
 * Serves COM calls from a per-thread apartment counter and one process-wide table of loaded
 * libraries and registered factories, guarded by a single mutex. CoCreateInstance gets its factory
 * from getClassObject, which tries registered classes, then the built-in table, then the library
 * named in the registry. A LibraryHold goes along, so that CoFreeUnusedLibraries on another thread
 * cannot unmap code in use. The mutex is not recursive: QueryInterface, CreateInstance and
 * DllGetClassObject are called without it, while a factory's AddRef and DllCanUnloadNow run with
 * it held and must not call back into functions that take it.
 */
#include "platform/com/runtime.h"

#include "platform/com/global_interface_table.h"
#include "platform/com/message_queue.h"
#include "platform/registry/key.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// `model` has meaning just while `count` is above 0; a thread's first CoInitializeEx sets it.
struct ThreadApartment {
  int count = 0;
  DWORD model = COINIT_MULTITHREADED;
};

thread_local ThreadApartment t_apartment;

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT (*)();

// `canUnloadNow` may be null, and such a library is kept loaded. `getClassObject` is set in every
// entry of the table, as loadLibrary refuses a library without it.
struct LoadedLibrary {
  void* handle = nullptr;
  GetClassObjectFn getClassObject = nullptr;
  CanUnloadNowFn canUnloadNow = nullptr;
};

// The entry owns one reference on `factory`, taken by CoRegisterClassObject and given up by
// CoRevokeClassObject.
struct RegisteredClass {
  CLSID clsid;
  IUnknown* factory;
  DWORD cookie;
};

// Process-wide state of the run time.
struct RunTime {
  std::mutex lock;
  std::map<std::string, LoadedLibrary> libraries;
  std::vector<RegisteredClass> classes;
  DWORD nextCookie = 1;
};

RunTime& runTime() {
  static RunTime* instance = new RunTime();  // lives to process exit: libraries stay loaded
  return *instance;
}

// A registry failure as an HRESULT: `absent` for a missing key or value, the store's own code
// otherwise (a damaged hive, for instance, is not a missing class).
HRESULT hresultFromRegistry(LONG error, HRESULT absent = REGDB_E_CLASSNOTREG) {
  return error == ERROR_FILE_NOT_FOUND ? absent : HRESULT_FROM_WIN32(static_cast<uint32_t>(error));
}

// The unnamed text value of a key of HKEY_CLASSES_ROOT.
LONG readClassesRootText(const std::wstring& path, std::wstring& text) {
  registry::Key key;
  LONG error = registry::Key::open(registry::Hive::ClassesRoot, path, key);
  if (error == ERROR_SUCCESS) error = key.queryString(L"", text);
  return error;
}

HRESULT inprocServerPath(REFCLSID clsid, std::wstring& path) {
  const LONG error = readClassesRootText(L"CLSID\\" + win::formatGuidWide(clsid) + L"\\InprocServer32", path);
  if (error != ERROR_SUCCESS) return hresultFromRegistry(error);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  return S_OK;
}

// A reference of the caller's own on a loaded library (a dlopen count), so that
// CoFreeUnusedLibraries cannot unmap the library while the caller runs its code.
class LibraryHold {
 public:
  LibraryHold() = default;
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;
  ~LibraryHold() {
    if (m_handle != nullptr) dlclose(m_handle);
  }
  // RTLD_NOLOAD loads nothing: it yields a handle and raises the count when the library is already
  // in memory. Call this under the run time's lock, while the table's own handle keeps the library
  // there.
  void take(const std::string& path) { m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD); }

 private:
  void* m_handle = nullptr;
};

// The library of `path`, loaded when it is not yet; `hold` receives a reference taken under
// the run time's lock.
HRESULT loadLibrary(const std::string& path, LoadedLibrary& out, LibraryHold& hold) {
  RunTime& rt = runTime();
  std::lock_guard<std::mutex> guard(rt.lock);
  // The table is keyed by the path text, so one file reached by two spellings gets two entries,
  // each with its own dlopen count.
  auto found = rt.libraries.find(path);
  if (found != rt.libraries.end()) {
    out = found->second;
    hold.take(path);
    return S_OK;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  LoadedLibrary library;
  library.handle = handle;
  library.getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  library.canUnloadNow = reinterpret_cast<CanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
  // A library without the export is closed and not remembered, so the next request tries it
  // afresh.
  if (library.getClassObject == nullptr) {
    dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  rt.libraries[path] = library;
  out = library;
  hold.take(path);
  return S_OK;
}

bool findRegisteredClass(REFCLSID clsid, IUnknown*& factory) {
  RunTime& rt = runTime();
  std::lock_guard<std::mutex> guard(rt.lock);
  for (const RegisteredClass& entry : rt.classes) {
    if (entry.clsid == clsid) {
      factory = entry.factory;
      // Taken under the lock, or a revocation on another thread could release the last reference
      // before the caller uses the pointer.
      factory->AddRef();
      return true;
    }
  }
  return false;
}

}  // namespace

HRESULT CoInitializeEx(void*, DWORD model) {
  const DWORD wanted = (model & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  if (t_apartment.count > 0) {
    // A refused call does not raise the count, so it must not be matched by a CoUninitialize.
    if (t_apartment.model != wanted) return RPC_E_CHANGED_MODE;
    ++t_apartment.count;
    return S_FALSE;
  }
  t_apartment.model = wanted;
  t_apartment.count = 1;
  if (wanted == COINIT_APARTMENTTHREADED) com::MessageQueue::installPumpHook();
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  // Surplus calls are ignored. Once the count is 0, the thread may choose the other model with its
  // next CoInitializeEx.
  if (t_apartment.count > 0) --t_apartment.count;
}

namespace com {
bool isThreadInitialized() { return t_apartment.count > 0; }
}  // namespace com

namespace {

// CoGetClassObject with the server library held in `hold` (for a library server).
HRESULT getClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object, LibraryHold& hold) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!com::isThreadInitialized()) return CO_E_NOTINITIALIZED;
  // In-process contexts alone are served: CLSCTX_LOCAL_SERVER (0x4) shares no bit with 0x1 | 0x2
  // and is refused, while CLSCTX_ALL passes.
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  IUnknown* registered = nullptr;
  if (findRegisteredClass(clsid, registered)) {
    const HRESULT hr = registered->QueryInterface(iid, object);
    registered->Release();
    return hr;
  }
  if (clsid == CLSID_StdGlobalInterfaceTable) return com::GlobalInterfaceTable::classObject(iid, object);
  std::wstring path;
  HRESULT hr = inprocServerPath(clsid, path);
  if (FAILED(hr)) return hr;
  LoadedLibrary library;
  hr = loadLibrary(PAL::fileNameToBytes(path), library, hold);
  if (FAILED(hr)) return hr;
  return library.getClassObject(clsid, iid, object);
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  // The hold ends on return. After that, the library's answer to DllCanUnloadNow decides whether
  // CoFreeUnusedLibraries closes it.
  LibraryHold hold;
  return getClassObject(clsid, context, iid, object, hold);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // An outer object needs the inner one's own IUnknown to control its lifetime, so aggregation may
  // ask for no other interface.
  if (outer != nullptr && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  // The library stays held until the new object exists and counts as one of its objects.
  LibraryHold hold;
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(clsid, context, IID_IClassFactory, reinterpret_cast<void**>(&factory), hold);
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  // The factory's code may lie in the library, so this Release has to come before `hold` goes out
  // of scope.
  factory->Release();
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  if (factory == nullptr || cookie == nullptr) return E_INVALIDARG;
  RunTime& rt = runTime();
  std::lock_guard<std::mutex> guard(rt.lock);
  factory->AddRef();
  *cookie = rt.nextCookie++;
  rt.classes.push_back(RegisteredClass{clsid, factory, *cookie});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  // The entry is removed under the lock but released after it: a last Release may run a destructor
  // that calls back into this run time and would block on the mutex.
  IUnknown* factory = nullptr;
  {
    RunTime& rt = runTime();
    std::lock_guard<std::mutex> guard(rt.lock);
    for (auto it = rt.classes.begin(); it != rt.classes.end(); ++it) {
      if (it->cookie == cookie) {
        factory = it->factory;
        rt.classes.erase(it);
        break;
      }
    }
  }
  if (factory == nullptr) return E_INVALIDARG;
  factory->Release();
  return S_OK;
}

void CoFreeUnusedLibraries() {
  RunTime& rt = runTime();
  std::lock_guard<std::mutex> guard(rt.lock);
  for (auto it = rt.libraries.begin(); it != rt.libraries.end();) {
    // dlclose drops the table's reference; a LibraryHold elsewhere keeps the code mapped until its
    // owner is done. A later request for the path loads the library again.
    if (it->second.canUnloadNow != nullptr && it->second.canUnloadNow() == S_OK) {
      dlclose(it->second.handle);
      it = rt.libraries.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  std::wstring text;
  const LONG error = readClassesRootText(std::wstring(progId) + L"\\CLSID", text);
  // A value that is not text is treated like text that is not a GUID.
  if (error == ERROR_UNSUPPORTED_TYPE) return CO_E_CLASSSTRING;
  if (error != ERROR_SUCCESS) return hresultFromRegistry(error, CO_E_CLASSSTRING);
  return win::parseGuid(std::wstring_view(text), *clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (progId == nullptr) return E_INVALIDARG;
  *progId = nullptr;
  std::wstring text;
  const LONG error = readClassesRootText(L"CLSID\\" + win::formatGuidWide(clsid) + L"\\ProgID", text);
  if (error != ERROR_SUCCESS && error != ERROR_UNSUPPORTED_TYPE) return hresultFromRegistry(error);
  if (error != ERROR_SUCCESS || text.empty()) return REGDB_E_CLASSNOTREG;
  // One element more for the NUL, which c_str() supplies to the copy below. The caller owns the
  // block and frees it with CoTaskMemFree.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  *progId = copy;
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  const std::wstring value(text);
  // Brace text has exactly 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces. Text
  // without a leading brace is looked up as a ProgID instead.
  if (!value.empty() && value[0] == L'{')
    return win::parseGuid(std::wstring_view(value), *clsid) && value.size() == 38 ? S_OK : CO_E_CLASSSTRING;
  return CLSIDFromProgID(text, clsid);
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (text == nullptr || iid == nullptr) return E_INVALIDARG;
  const std::wstring value(text);
  // The length is tested first, so text of the wrong length leaves `iid` untouched.
  if (value.size() != 38 || !win::parseGuid(std::wstring_view(value), *iid)) return CO_E_IIDSTRING;
  return S_OK;
}

INT StringFromGUID2(REFGUID guid, LPOLESTR text, INT size) {
  const std::wstring value = win::formatGuidWide(guid);
  // Nothing is written to a short buffer: 38 characters and the NUL need a size of 39, the size
  // StringFromCLSID allocates.
  if (text == nullptr || size < static_cast<INT>(value.size() + 1)) return 0;
  std::memcpy(text, value.c_str(), (value.size() + 1) * sizeof(OLECHAR));
  return static_cast<INT>(value.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (text == nullptr) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (*text == nullptr) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *text, 39);
  return S_OK;
}

// malloc(0) may return null, which callers take for lack of memory, so at least one byte is asked
// for.
void* CoTaskMemAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }
// realloc to size 0 may free the block, hence the one byte here too. On failure the old block
// stays valid and still belongs to the caller.
void* CoTaskMemRealloc(void* block, size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
void CoTaskMemFree(void* block) { std::free(block); }
