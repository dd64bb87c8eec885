/*
 * Answers type information requests from in-memory library descriptions and runs late-bound calls
 * through them. The dispatch functions go through getTypeInfoOfGuid, which requires the library to
 * be registered, finds the interface or coclass and wraps it in a TypeInfo; that object resolves
 * names and forwards calls to the member's invoke function. Two process-wide tables, each with its
 * own mutex, record which libraries were found registered and which module owns them. Both are
 * keyed by the address of the description, so a description must stay in place while it is in use.
 */
#include "platform/com/type_library.h"

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/object_base.h"
#include "platform/com/registry_transaction.h"
#include "platform/com/server_module.h"

#include <cwctype>
#include <map>
#include <mutex>
#include <set>

namespace com {

namespace {

const wchar_t* const kProxyStubDispatch = L"{00020424-0000-0000-C000-000000000046}";

// Version 1.0 of a library gives TypeLib\{libid}\1.0. Registration, removal and lookup share this
// key, so a change here moves them together.
std::wstring libKey(const TypeLibDesc& lib) {
  return L"TypeLib\\" + win::formatGuidWide(*lib.libid) + L"\\" + lib.versionText();
}

// Keeps the final slash: /opt/app/server.so gives /opt/app/. A path without a slash gives an empty
// string.
std::wstring folderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Neither string may be null. The loop stops at the shorter string's end, and the last comparison
// then rejects a mere prefix: "Item" against "Items" compares 0 with 's'.
bool equalNoCase(const wchar_t* a, const wchar_t* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}

// Libraries found registered in this process.
std::mutex g_loadedLock;
// An entry spares later calls the registry read and stays until forgetTypeLib removes it.
std::set<const TypeLibDesc*> g_loaded;

// The server module that owns each library, whose lock its type information holds.
std::mutex g_modulesLock;
std::map<const TypeLibDesc*, ServerModule*> g_modules;

ServerModule* moduleOf(const TypeLibDesc& lib) {
  std::lock_guard<std::mutex> guard(g_modulesLock);
  const auto found = g_modules.find(&lib);
  return found == g_modules.end() ? nullptr : found->second;
}

// Type information of one interface or coclass. It points into the server's description of
// its library, so it holds the server's module lock (when the library has a module) for its
// whole life, like every other object of the server: the server stays loaded while a client
// holds it.
class TypeInfo final : public ObjectBase, public ITypeInfo {
 public:
  TypeInfo() : ObjectBase(nullptr) {}
  // Pairs with the lock taken in describe; m_server is null when the library had no module then.
  ~TypeInfo() override {
    if (m_server != nullptr) m_server->unlock();
  }
  COM_OBJECT_UNKNOWN()

  void* findInterface(REFIID iid) override {
    return iid == IID_ITypeInfo ? static_cast<ITypeInfo*>(this) : nullptr;
  }

  // Called once, right after construction.
  void describe(const TypeLibDesc* lib, const InterfaceDesc* itf, const CoClassDesc* coclass) {
    // One of itf and coclass is null, and the other methods tell the two kinds of type apart by
    // that. The module is remembered rather than looked up again, so the destructor unlocks the
    // one that was locked here even if the table has changed since.
    m_lib = lib;
    m_interface = itf;
    m_coclass = coclass;
    m_server = moduleOf(*lib);
    if (m_server != nullptr) m_server->lock();
  }

  HRESULT GetTypeKind(TYPEKIND* kind) override {
    // The coclass is tested first because m_interface is null for one. A dual interface reports
    // TKIND_DISPATCH, just as a dispatch-only one does.
    if (kind == nullptr) return E_INVALIDARG;
    *kind = m_coclass != nullptr ? TKIND_COCLASS : (m_interface->dispatchOnly || m_interface->dual) ? TKIND_DISPATCH : TKIND_INTERFACE;
    return S_OK;
  }

  HRESULT GetGuid(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = m_coclass != nullptr ? *m_coclass->clsid : *m_interface->iid;
    return S_OK;
  }

  // names[0] names a member, the further names its parameters (their indexes are their
  // DISPIDs). Every name that is not known gets DISPID_UNKNOWN.
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (names == nullptr || ids == nullptr) return E_INVALIDARG;
    if (count == 0) return S_OK;
    // Filled before the name checks, so the early returns below leave no id unset.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (m_interface == nullptr || names[0] == nullptr) return DISP_E_UNKNOWNNAME;
    const DispatchMember* first = nullptr;
    for (size_t m = 0; m < m_interface->memberCount && first == nullptr; ++m)
      if (equalNoCase(m_interface->members[m].name, names[0])) first = &m_interface->members[m];
    if (first == nullptr) return DISP_E_UNKNOWNNAME;
    ids[0] = first->dispid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
      // An unknown parameter does not end the loop. For a known member with the names "Open",
      // "path", "bogus", where path is its first parameter, the ids are the member's DISPID, 0 and
      // DISPID_UNKNOWN, and the result is DISP_E_UNKNOWNNAME.
      ids[i] = names[i] == nullptr ? DISPID_UNKNOWN : parameterId(first->name, names[i]);
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) override {
    const wchar_t* itemName = nullptr;
    const wchar_t* itemHelp = nullptr;
    // MEMBERID_NIL asks about the type itself. A coclass has no members here, so with another id
    // it ends in TYPE_E_ELEMENTNOTFOUND.
    if (id == MEMBERID_NIL) {
      itemName = m_coclass != nullptr ? m_coclass->name : m_interface->name;
      itemHelp = m_coclass != nullptr ? m_coclass->help : m_interface->help;
    } else if (m_interface != nullptr) {
      for (size_t m = 0; m < m_interface->memberCount; ++m) {
        // The first entry with this DISPID wins, so a property's get and put yield the same text
        // whichever one was meant.
        if (m_interface->members[m].dispid == id) {
          itemName = m_interface->members[m].name;
          itemHelp = m_interface->members[m].help;
          break;
        }
      }
    }
    if (itemName == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    // The caller owns the strings and may pass null for parts it does not want.
    if (name != nullptr) *name = SysAllocString(itemName);
    if (docString != nullptr) *docString = SysAllocString(itemHelp);
    if (helpContext != nullptr) *helpContext = 0;
    if (helpFile != nullptr) *helpFile = nullptr;
    return S_OK;
  }

 private:
  const DispatchMember* findMember(DISPID id, WORD flags) const;
  DISPID parameterId(const wchar_t* memberName, const wchar_t* parameter) const;

  const TypeLibDesc* m_lib = nullptr;
  const InterfaceDesc* m_interface = nullptr;
  const CoClassDesc* m_coclass = nullptr;
  ServerModule* m_server = nullptr;
};

// Picks among members that share a DISPID, such as a property's get, put and putref. Needs a
// non-null m_interface, which Invoke checks beforehand.
const DispatchMember* TypeInfo::findMember(DISPID id, WORD flags) const {
  const DispatchMember* putref = nullptr;
  for (size_t m = 0; m < m_interface->memberCount; ++m) {
    const DispatchMember& member = m_interface->members[m];
    if (member.dispid != id) continue;
    // Methods and property gets stand in for each other: a call flagged only DISPATCH_PROPERTYGET
    // also reaches a method with this DISPID.
    if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) &&
        (member.kind == DISPATCH_METHOD || member.kind == DISPATCH_PROPERTYGET))
      return &member;
    if ((flags & DISPATCH_PROPERTYPUT) && member.kind == DISPATCH_PROPERTYPUT) return &member;
    if ((flags & DISPATCH_PROPERTYPUTREF) && member.kind == DISPATCH_PROPERTYPUTREF) return &member;
    // Only remembered, not returned, because a real put may follow in the table. With putref
    // listed before put, a DISPATCH_PROPERTYPUT call still gets the put; the putref serves when
    // there is no put.
    if ((flags & DISPATCH_PROPERTYPUT) && member.kind == DISPATCH_PROPERTYPUTREF) putref = &member;
  }
  return putref;
}

// The index of `parameter` among the parameters of the members named `memberName` (a
// property's get and put share the name and may name their parameters differently).
DISPID TypeInfo::parameterId(const wchar_t* memberName, const wchar_t* parameter) const {
  for (size_t m = 0; m < m_interface->memberCount; ++m) {
    const DispatchMember& member = m_interface->members[m];
    // A member without parameter names, or without this one, does not end the search: a later
    // member of the same name may have it.
    if (member.paramNames == nullptr || !equalNoCase(member.name, memberName)) continue;
    for (UINT p = 0; p < member.totalArgs; ++p)
      if (equalNoCase(member.paramNames[p], parameter)) return static_cast<DISPID>(p);
  }
  return DISPID_UNKNOWN;
}

// Overwrites the structure without freeing what it held. With no error record on this thread, only
// scode is set; otherwise the strings obtained here belong to the caller.
void fillExcepInfo(EXCEPINFO* excepInfo, HRESULT hr) {
  *excepInfo = EXCEPINFO{};
  excepInfo->scode = hr;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return;
  info->GetSource(&excepInfo->bstrSource);
  info->GetDescription(&excepInfo->bstrDescription);
  info->GetHelpFile(&excepInfo->bstrHelpFile);
  info->GetHelpContext(&excepInfo->dwHelpContext);
  info->Release();
}

// Checks the call against the member's description before running it. Failures up to the argument
// checks leave result untouched; after them it is initialized, so a failing member does not leave
// the caller with stale contents.
HRESULT TypeInfo::Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argErr) {
  if (instance == nullptr || m_interface == nullptr) return E_INVALIDARG;
  DISPPARAMS empty{nullptr, nullptr, 0, 0};
  if (params == nullptr) params = &empty;
  const DispatchMember* member = findMember(id, flags);
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  const bool isPut = member->kind == DISPATCH_PROPERTYPUT || member->kind == DISPATCH_PROPERTYPUTREF;
  if (params->cNamedArgs > params->cArgs || (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr))
    return E_INVALIDARG;
  if (isPut) {
    // A put must mark its new value by naming it DISPID_PROPERTYPUT, as the first named argument.
    if (params->cNamedArgs == 0) return DISP_E_PARAMNOTOPTIONAL;
    if (params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_NONAMEDARGS;
  }
  // The new value of a put counts as an argument, so the description must count it too: a put with
  // one index arrives with cArgs 2 and cNamedArgs 1.
  if (params->cArgs < member->requiredArgs || params->cArgs > member->totalArgs) return DISP_E_BADPARAMCOUNT;
  if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
  if (result != nullptr) VariantInit(result);
  // A member that fails without recording error information must not hand on a record that an
  // earlier call left on this thread.
  SetErrorInfo(0, nullptr);
  bool called = false;
  const HRESULT hr = member->invoke(instance, params, isPut ? nullptr : result, argErr, &called);
  // A failure is turned into DISP_E_EXCEPTION only if invoke set called and the caller gave a
  // place for the details. Otherwise the HRESULT goes back unchanged, since nothing else would
  // carry it.
  if (SUCCEEDED(hr) || !called || excepInfo == nullptr) return hr;
  fillExcepInfo(excepInfo, hr);
  return DISP_E_EXCEPTION;
}

HRESULT makeTypeInfo(const TypeLibDesc& lib, const InterfaceDesc* itf, const CoClassDesc* coclass, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  TypeInfo* object = nullptr;
  const HRESULT hr = createObject(&object);
  if (FAILED(hr)) return hr;
  object->describe(&lib, itf, coclass);
  *info = object;  // the reference createObject took
  return S_OK;
}

}  // namespace

const InterfaceDesc* TypeLibDesc::findInterface(REFIID iid) const {
  for (size_t i = 0; i < interfaceCount; ++i)
    if (*interfaces[i].iid == iid) return &interfaces[i];
  return nullptr;
}

const CoClassDesc* TypeLibDesc::findCoClass(REFCLSID clsid) const {
  for (size_t i = 0; i < coclassCount; ++i)
    if (*coclasses[i].clsid == clsid) return &coclasses[i];
  return nullptr;
}

std::wstring TypeLibDesc::versionText() const {
  return std::to_wstring(majorVersion) + L"." + std::to_wstring(minorVersion);
}

void addTypeLibRegistration(RegistryTransaction& changes, const TypeLibDesc& lib, const std::wstring& modulePath) {
  const std::wstring key = libKey(lib);
  const std::wstring libid = win::formatGuidWide(*lib.libid);
  changes.setString(key, L"", lib.help);
  // loadRegTypeLib reads this very value to decide whether the library is registered, so the two
  // must keep the same key.
  changes.setString(key + L"\\0\\win32", L"", modulePath);
  changes.setString(key + L"\\FLAGS", L"", L"0");
  changes.setString(key + L"\\HELPDIR", L"", folderOf(modulePath));
  for (size_t i = 0; i < lib.interfaceCount; ++i) {
    const InterfaceDesc& itf = lib.interfaces[i];
    const std::wstring itfKey = L"Interface\\" + win::formatGuidWide(*itf.iid);
    changes.setString(itfKey, L"", itf.name);
    changes.setString(itfKey + L"\\ProxyStubClsid32", L"", kProxyStubDispatch);
    changes.setString(itfKey + L"\\TypeLib", L"", libid);
    changes.setString(itfKey + L"\\TypeLib", L"Version", lib.versionText());
  }
}

void addTypeLibRemoval(RegistryTransaction& changes, const TypeLibDesc& lib) {
  for (size_t i = 0; i < lib.interfaceCount; ++i)
    changes.deleteTree(L"Interface\\" + win::formatGuidWide(*lib.interfaces[i].iid));
  changes.deleteTree(libKey(lib));
  // The libid key is shared by the library's versions: removing 1.0 must leave it standing while
  // 2.0 is still below it.
  changes.deleteIfEmpty(L"TypeLib\\" + win::formatGuidWide(*lib.libid));
}

// A null module removes the entry. Type information that already exists keeps the module it found
// when it was made.
void setTypeLibModule(const TypeLibDesc& lib, ServerModule* module) {
  std::lock_guard<std::mutex> guard(g_modulesLock);
  if (module != nullptr) {
    g_modules[&lib] = module;
  } else {
    g_modules.erase(&lib);
  }
}

void forgetTypeLib(const TypeLibDesc& lib) {
  std::lock_guard<std::mutex> guard(g_loadedLock);
  g_loaded.erase(&lib);
}

// Only tests that the registry has a path for the library; the path is then dropped and no file is
// opened. A failure is not remembered, so a registration made later is noticed.
HRESULT loadRegTypeLib(const TypeLibDesc& lib) {
  {
    std::lock_guard<std::mutex> guard(g_loadedLock);
    if (g_loaded.count(&lib) != 0) return S_OK;
  }
  std::wstring path;
  const HRESULT read = RegistryTransaction::readRequiredString(registry::Hive::ClassesRoot, libKey(lib) + L"\\0\\win32",
                                                               L"", path, TYPE_E_LIBNOTREGISTERED);
  if (FAILED(read)) return read;
  // The lock was released during the registry read, so two threads may both get here; inserting
  // the same address twice has no effect.
  std::lock_guard<std::mutex> guard(g_loadedLock);
  g_loaded.insert(&lib);
  return S_OK;
}

HRESULT getTypeInfoOfGuid(const TypeLibDesc& lib, REFGUID guid, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  const HRESULT hr = loadRegTypeLib(lib);
  if (FAILED(hr)) return hr;
  // Interfaces are searched before coclasses, and the null argument tells makeTypeInfo's object
  // which kind it describes.
  if (const InterfaceDesc* itf = lib.findInterface(guid)) return makeTypeInfo(lib, itf, nullptr, info);
  if (const CoClassDesc* coclass = lib.findCoClass(guid)) return makeTypeInfo(lib, nullptr, coclass, info);
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT dispatchGetTypeInfo(const TypeLibDesc& lib, REFIID iid, UINT index, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // Only index 0 exists, because one type description serves the object.
  if (index != 0) return DISP_E_BADINDEX;
  return getTypeInfoOfGuid(lib, iid, info);
}

// Makes a temporary TypeInfo for this one call and releases it before returning, whatever the
// lookup gave.
HRESULT dispatchGetIDsOfNames(const TypeLibDesc& lib, REFIID iid, LPOLESTR* names, UINT count, DISPID* ids) {
  ITypeInfo* info = nullptr;
  HRESULT hr = getTypeInfoOfGuid(lib, iid, &info);
  if (FAILED(hr)) return hr;
  hr = info->GetIDsOfNames(names, count, ids);
  info->Release();
  return hr;
}

// The instance is passed on as an untyped pointer, so it must be the one that the invoke functions
// of interface iid expect. An unregistered library fails here before the member is looked up.
HRESULT dispatchInvoke(const TypeLibDesc& lib, REFIID iid, void* instance, DISPID id, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  ITypeInfo* info = nullptr;
  HRESULT hr = getTypeInfoOfGuid(lib, iid, &info);
  if (FAILED(hr)) return hr;
  hr = info->Invoke(instance, id, flags, params, result, excepInfo, argErr);
  info->Release();
  return hr;
}

}  // namespace com
