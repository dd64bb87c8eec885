#include "platform/com/server_module.h"

#include "platform/com/class_factory.h"
#include "platform/com/registry_writer.h"
#include "pal/code_cvt.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace com {

namespace {
const RegistryWriter& classesRoot() {
  static const RegistryWriter writer(registry::Hive::ClassesRoot);
  return writer;
}
}  // namespace

ServerModule::ServerModule(const TypeLibDesc& typeLib, const wchar_t* appName, const wchar_t* appIdFileName,
                           const void* anchor)
    : m_typeLib(typeLib), m_appName(appName), m_appIdFileName(appIdFileName), m_anchor(anchor) {}

ServerModule::~ServerModule() {
  for (Entry& entry : m_entries)
    if (entry.factory != nullptr) entry.factory->Release();
}

void ServerModule::addClass(REFCLSID clsid, Creator creator) {
  m_entries.push_back(Entry{clsid, creator, nullptr});
}

std::wstring ServerModule::modulePath() const {
  Dl_info info{};
  if (dladdr(m_anchor, &info) == 0 || info.dli_fname == nullptr) return std::wstring();
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return PAL::fromUtf8(info.dli_fname);
  return PAL::fromUtf8(resolved);
}

HRESULT ServerModule::getClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (Entry& entry : m_entries) {
    if (entry.clsid != clsid || entry.creator == nullptr) continue;
    {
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

HRESULT ServerModule::registerAppId() const {
  const std::wstring appId = win::formatGuidWide(*m_typeLib.libid);
  HRESULT hr = classesRoot().createKey(L"AppID");
  if (SUCCEEDED(hr)) hr = classesRoot().setString(L"AppID\\" + appId, L"", m_appName);
  if (SUCCEEDED(hr)) hr = classesRoot().setString(L"AppID\\" + m_appIdFileName, L"AppID", appId);
  return hr;
}

HRESULT ServerModule::registerClass(const CoClassDesc& coclass, const std::wstring& path) const {
  const RegistryWriter& root = classesRoot();
  const std::wstring clsid = win::formatGuidWide(*coclass.clsid);
  const std::wstring libid = win::formatGuidWide(*m_typeLib.libid);
  const std::wstring progId = coclass.progId;
  const std::wstring viProgId = coclass.versionIndependentProgId;
  const std::wstring clsidKey = L"CLSID\\" + clsid;
  HRESULT hr = root.setString(progId, L"", coclass.friendlyName);
  if (SUCCEEDED(hr)) hr = root.setString(progId + L"\\CLSID", L"", clsid);
  if (SUCCEEDED(hr)) hr = root.setString(viProgId, L"", coclass.friendlyName);
  if (SUCCEEDED(hr)) hr = root.setString(viProgId + L"\\CLSID", L"", clsid);
  if (SUCCEEDED(hr)) hr = root.setString(viProgId + L"\\CurVer", L"", progId);
  if (SUCCEEDED(hr)) hr = root.createKey(L"CLSID");
  if (SUCCEEDED(hr)) hr = root.deleteTree(clsidKey);
  if (SUCCEEDED(hr)) hr = root.setString(clsidKey, L"", coclass.friendlyName);
  if (SUCCEEDED(hr)) hr = root.setString(clsidKey, L"AppID", libid);
  if (SUCCEEDED(hr)) hr = root.setString(clsidKey + L"\\ProgID", L"", progId);
  if (SUCCEEDED(hr)) hr = root.setString(clsidKey + L"\\VersionIndependentProgID", L"", viProgId);
  if (SUCCEEDED(hr)) hr = root.createKey(clsidKey + L"\\Programmable");
  if (SUCCEEDED(hr)) hr = root.setString(clsidKey + L"\\InprocServer32", L"", path);
  if (SUCCEEDED(hr)) hr = root.setString(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"apartment");
  if (SUCCEEDED(hr)) hr = root.setString(clsidKey + L"\\TypeLib", L"", libid);
  return hr;
}

HRESULT ServerModule::unregisterClass(const CoClassDesc& coclass) const {
  const RegistryWriter& root = classesRoot();
  HRESULT hr = root.deleteTree(coclass.progId);
  if (SUCCEEDED(hr)) hr = root.deleteTree(coclass.versionIndependentProgId);
  if (SUCCEEDED(hr)) hr = root.deleteTree(L"CLSID\\" + win::formatGuidWide(*coclass.clsid));
  return hr;
}

HRESULT ServerModule::registerServer() {
  const std::wstring path = modulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  HRESULT hr = registerAppId();
  for (const Entry& entry : m_entries) {
    if (FAILED(hr)) break;
    const CoClassDesc* coclass = m_typeLib.findCoClass(entry.clsid);
    if (entry.creator != nullptr && coclass != nullptr && coclass->creatable) hr = registerClass(*coclass, path);
  }
  if (SUCCEEDED(hr)) hr = registerTypeLib(m_typeLib, path);
  return hr;
}

HRESULT ServerModule::unregisterServer() {
  HRESULT hr = S_OK;
  for (const Entry& entry : m_entries) {
    if (FAILED(hr)) break;
    const CoClassDesc* coclass = m_typeLib.findCoClass(entry.clsid);
    if (entry.creator != nullptr && coclass != nullptr && coclass->creatable) hr = unregisterClass(*coclass);
  }
  if (SUCCEEDED(hr)) hr = unregisterTypeLib(m_typeLib);
  const std::wstring appId = win::formatGuidWide(*m_typeLib.libid);
  if (SUCCEEDED(hr)) hr = classesRoot().deleteTree(L"AppID\\" + appId);
  if (SUCCEEDED(hr)) hr = classesRoot().deleteTree(L"AppID\\" + m_appIdFileName);
  return hr;
}

}  // namespace com
