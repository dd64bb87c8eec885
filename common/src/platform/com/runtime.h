#pragma once
// The COM run time of the stand-in: apartments per thread, class objects found through the
// registry and loaded from shared libraries, ProgIDs, GUID text and task memory.
//
// CoInitializeEx: S_OK for a thread's first call, S_FALSE for a further one in the same model,
// RPC_E_CHANGED_MODE for one in the other model; every successful call needs one
// CoUninitialize. A single-threaded apartment also installs the message pump into the common
// library's waits (see message_queue.h).
//
// CoGetClassObject / CoCreateInstance need an initialised thread (CO_E_NOTINITIALIZED). They
// look first at classes registered in this process (CoRegisterClassObject), then at the
// built-in classes (the global interface table), then at
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, whose default value names the shared library:
// no key or no value gives REGDB_E_CLASSNOTREG; a registry that cannot be read gives the
// store's code as an HRESULT (a damaged hive HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT),
// whose message registry::HiveStore::failureText gives); a library that cannot be loaded gives
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND); one without the export DllGetClassObject gives
// CO_E_ERRORINDLL; otherwise the library's own answer. Loaded libraries stay loaded until
// CoFreeUnusedLibraries finds that their DllCanUnloadNow answers S_OK.

#include "platform/com/interfaces.h"

#include <string>

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

HRESULT CoInitializeEx(void* reserved, DWORD model);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
void CoFreeUnusedLibraries();

// HKEY_CLASSES_ROOT\<progid>\CLSID; CO_E_CLASSSTRING when missing or not a GUID. A registry
// that cannot be read gives the store's code as an HRESULT, here and in ProgIDFromCLSID.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID into task memory; REGDB_E_CLASSNOTREG when missing.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
// Brace text of a GUID, or (CLSIDFromString only) a ProgID.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// Writes the brace text and its NUL; returns the count written with the NUL, 0 when `size`
// is too small.
INT StringFromGUID2(REFGUID guid, LPOLESTR text, INT size);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* block, size_t size);
void CoTaskMemFree(void* block);

namespace com {

// True when the calling thread has called CoInitializeEx more often than CoUninitialize.
bool isThreadInitialized();

}  // namespace com
