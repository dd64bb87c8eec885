// A server library that always answers it can be unloaded and whose DllGetClassObject frees the
// unused libraries, itself among them, before it returns: it runs on only while the caller
// holds the library during the call.

#include "platform/com/runtime.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_OK; }

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID, void** object) {
  if (object != nullptr) *object = nullptr;
  CoFreeUnusedLibraries();
  return CLASS_E_CLASSNOTAVAILABLE;
}
