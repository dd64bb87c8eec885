#pragma once
// com::ServerModule: the module object of an in-process server: its lock count, its object
// map (one entry per coclass, in a fixed order), its cached class factories, and the bodies of
// the entry points DllCanUnloadNow, DllGetClassObject, DllRegisterServer and
// DllUnregisterServer.
//
// Registration writes, under HKEY_CLASSES_ROOT: the AppID entries (AppID\{appid} with the
// application name, AppID\<file name> with the value AppID); for each creatable class of the
// map that has a creator, in map order, its ProgID key (friendly name, CLSID), its version-independent ProgID key
// (friendly name, CLSID, CurVer) and CLSID\{clsid} (deleted with its subkeys first, then written
// afresh: friendly name, value AppID, ProgID, VersionIndependentProgID, Programmable,
// InprocServer32 = the module path with ThreadingModel "apartment", TypeLib); then the type
// library. Unregistration removes the classes' keys, the type library and the AppID entries,
// never the CLSID, AppID or TypeLib roots. Each operation is one atomic change of the hive:
// it lands whole, or fails with the registry's error as an HRESULT and changes nothing.

#include "platform/com/interfaces.h"
#include "platform/com/type_library.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace com {

class RegistryTransaction;

class ServerModule {
 public:
  using Creator = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

  // `anchor` is any address inside the server's own library (its module path is found from
  // it). `appIdFileName` names the AppID\<file name> key, e.g. L"streamkit.dll".
  ServerModule(const TypeLibDesc& typeLib, const wchar_t* appName, const wchar_t* appIdFileName,
               const void* anchor);
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;
  ~ServerModule();

  // Adds a coclass to the object map; `creator` is null for classes made only by the server
  // (and for creatable classes whose implementation is absent: they are not registered and
  // their class object is not available).
  void addClass(REFCLSID clsid, Creator creator);

  void lock() { ++m_lockCount; }
  void unlock() { --m_lockCount; }
  LONG lockCount() const { return m_lockCount; }

  const TypeLibDesc& typeLib() const { return m_typeLib; }
  // The absolute path of the server's library file.
  std::wstring modulePath() const;

  HRESULT canUnloadNow() const { return m_lockCount == 0 ? S_OK : S_FALSE; }
  HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** object);
  HRESULT registerServer();
  HRESULT unregisterServer();

 private:
  struct Entry {
    CLSID clsid;
    Creator creator;
    IClassFactory* factory;
  };

  void registerAppId(RegistryTransaction& changes) const;
  void registerClass(RegistryTransaction& changes, const CoClassDesc& coclass, const std::wstring& path) const;
  void unregisterClass(RegistryTransaction& changes, const CoClassDesc& coclass) const;

  const TypeLibDesc& m_typeLib;
  std::wstring m_appName;
  std::wstring m_appIdFileName;
  const void* m_anchor;
  std::atomic<LONG> m_lockCount{0};
  std::mutex m_factoryLock;
  std::vector<Entry> m_entries;
};

}  // namespace com

// Defines the four COM entry points of a server library on `module` (a ServerModule&
// expression).
#define COM_SERVER_EXPORTS(module)                                                                   \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                      \
    return (module).canUnloadNow();                                                                  \
  }                                                                                                  \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,       \
                                                                              REFIID iid, void** o) { \
    return (module).getClassObject(clsid, iid, o);                                                   \
  }                                                                                                  \
  extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                    \
    return (module).registerServer();                                                                \
  }                                                                                                  \
  extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {                  \
    return (module).unregisterServer();                                                              \
  }
