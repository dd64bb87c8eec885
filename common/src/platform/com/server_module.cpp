/*
 * Hands out class factories for an in-process COM server and writes or removes its registry
 * entries. One vector of entries, filled by addClass, drives class lookup, registration and
 * unregistration. Only the creation of factories takes a lock, so finish adding classes before
 * getClassObject can run: a growing vector would move the entries it refers to. Registration and
 * unregistration queue their changes in one transaction, which takes effect at commit.
 */
#include "platform/com/server_module.h"

#include "platform/com/class_factory.h"
#include "platform/com/registry_transaction.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace com {

ServerModule::ServerModule(const TypeLibDesc& typeLib, const wchar_t* appName, const wchar_t* appIdFileName,
                           const void* anchor)
    : m_typeLib(typeLib), m_appName(appName), m_appIdFileName(appIdFileName), m_anchor(anchor) {
  // From here on, type information made for this library finds the module and holds its lock.
  setTypeLibModule(m_typeLib, this);
}

ServerModule::~ServerModule() {
  // Withdrawn first, so that new type information cannot pick up a module that is going away.
  setTypeLibModule(m_typeLib, nullptr);
  for (Entry& entry : m_entries)
    if (entry.factory != nullptr) entry.factory->Release();
}

void ServerModule::addClass(REFCLSID clsid, Creator creator) {
  m_entries.push_back(Entry{clsid, creator, nullptr});
}

// Asks the loader which file holds m_anchor, then resolves links and relative parts. If resolving
// fails, the loader's own name is used; an empty result means that no file was found.
std::wstring ServerModule::modulePath() const {
  Dl_info info{};
  if (dladdr(m_anchor, &info) == 0 || info.dli_fname == nullptr) return std::wstring();
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return PAL::fileNameToWide(info.dli_fname);
  return PAL::fileNameToWide(resolved);
}

HRESULT ServerModule::getClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (Entry& entry : m_entries) {
    // A class without a creator is passed over and ends as CLASS_E_CLASSNOTAVAILABLE, like an
    // unknown one.
    if (entry.clsid != clsid || entry.creator == nullptr) continue;
    {
      // Two threads asking at once must not both create a factory. The pointer is stored only
      // after bind, so a failed creation leaves it null and the next call tries again.
      std::lock_guard<std::mutex> guard(m_factoryLock);
      if (entry.factory == nullptr) {
        ClassFactory* factory = nullptr;
        const HRESULT hr = createObject(&factory);
        if (FAILED(hr)) return hr;
        factory->bind(this, entry.creator);
        entry.factory = factory;
      }
    }
    return entry.factory->QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

void ServerModule::registerAppId(RegistryTransaction& changes) const {
  // The libid doubles as the application id, which is why registerClass writes it as the AppID
  // value.
  const std::wstring appId = win::formatGuidWide(*m_typeLib.libid);
  changes.createKey(L"AppID");
  changes.setString(L"AppID\\" + appId, L"", m_appName);
  changes.setString(L"AppID\\" + m_appIdFileName, L"AppID", appId);
}

void ServerModule::registerClass(RegistryTransaction& changes, const CoClassDesc& coclass,
                                 const std::wstring& path) const {
  const std::wstring clsid = win::formatGuidWide(*coclass.clsid);
  const std::wstring libid = win::formatGuidWide(*m_typeLib.libid);
  const std::wstring progId = coclass.progId;
  const std::wstring viProgId = coclass.versionIndependentProgId;
  const std::wstring clsidKey = L"CLSID\\" + clsid;
  changes.setString(progId, L"", coclass.friendlyName);
  changes.setString(progId + L"\\CLSID", L"", clsid);
  changes.setString(viProgId, L"", coclass.friendlyName);
  changes.setString(viProgId + L"\\CLSID", L"", clsid);
  changes.setString(viProgId + L"\\CurVer", L"", progId);
  changes.createKey(L"CLSID");
  // Must come before the writes below: placed later, it would drop the new values along with the
  // old.
  changes.deleteTree(clsidKey);
  changes.setString(clsidKey, L"", coclass.friendlyName);
  changes.setString(clsidKey, L"AppID", libid);
  changes.setString(clsidKey + L"\\ProgID", L"", progId);
  changes.setString(clsidKey + L"\\VersionIndependentProgID", L"", viProgId);
  changes.createKey(clsidKey + L"\\Programmable");
  changes.setString(clsidKey + L"\\InprocServer32", L"", path);
  changes.setString(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"apartment");
  changes.setString(clsidKey + L"\\TypeLib", L"", libid);
}

void ServerModule::unregisterClass(RegistryTransaction& changes, const CoClassDesc& coclass) const {
  changes.deleteTree(coclass.progId);
  changes.deleteTree(coclass.versionIndependentProgId);
  changes.deleteTree(L"CLSID\\" + win::formatGuidWide(*coclass.clsid));
}

HRESULT ServerModule::registerServer() {
  const std::wstring path = modulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  RegistryTransaction changes(registry::Hive::ClassesRoot);
  registerAppId(changes);
  for (const Entry& entry : m_entries) {
    const CoClassDesc* coclass = m_typeLib.findCoClass(entry.clsid);
    // Without a creator nobody could make the class: entries would only mislead clients.
    if (coclass != nullptr && coclass->creatable && entry.creator != nullptr) registerClass(changes, *coclass, path);
  }
  addTypeLibRegistration(changes, m_typeLib, path);
  return changes.commit();
}

HRESULT ServerModule::unregisterServer() {
  RegistryTransaction changes(registry::Hive::ClassesRoot);
  for (const Entry& entry : m_entries) {
    const CoClassDesc* coclass = m_typeLib.findCoClass(entry.clsid);
    // Unlike registerServer, this does not ask for a creator, so keys left from a time when the
    // class had one go too.
    if (coclass != nullptr && coclass->creatable) unregisterClass(changes, *coclass);
  }
  addTypeLibRemoval(changes, m_typeLib);
  const std::wstring appId = win::formatGuidWide(*m_typeLib.libid);
  changes.deleteTree(L"AppID\\" + appId);
  changes.deleteTree(L"AppID\\" + m_appIdFileName);
  const HRESULT hr = changes.commit();
  // Only after a successful commit: if it fails, the library is still registered and the cached
  // answer must stay.
  if (SUCCEEDED(hr)) forgetTypeLib(m_typeLib);
  return hr;
}

}  // namespace com
