#pragma once
// Compiled type libraries: the description of a library's enumerations, interfaces and
// coclasses, generated at build time from the library's description file (tools/gen_typelib.py),
// and the registration and type information built on it.
//
// A server module owns one TypeLibDesc. Registering it writes what RegisterTypeLib writes under
// HKEY_CLASSES_ROOT: TypeLib\{libid}\<major>.<minor> (default = help string) with 0\win32 =
// the module path, HELPDIR = the module folder with its trailing '/', FLAGS = "0", and
// Interface\{iid} (default = the interface name, ProxyStubClsid32, TypeLib = libid with
// Version) for each interface. Type information is answered only while the library is
// registered (LoadRegTypeLib: TYPE_E_LIBNOTREGISTERED otherwise); a successful check is kept for
// the life of the process.

#include "platform/com/interfaces.h"

#include <cstddef>
#include <string>

namespace com {

// One member of an interface's dispatch table. `invoke` unpacks DISPPARAMS, calls the vtable
// member on `instance` (a pointer to the described interface) and packs the result.
struct DispatchMember {
  const wchar_t* name;
  DISPID dispid;
  WORD kind;           // DISPATCH_METHOD, DISPATCH_PROPERTYGET, _PROPERTYPUT or _PROPERTYPUTREF
  UINT requiredArgs;   // parameters that are neither optional nor the return value
  UINT totalArgs;      // parameters other than the return value ([in], [out] and [in, out])
  // `called` tells whether the member was reached (false: an argument was refused).
  HRESULT (*invoke)(void* instance, DISPPARAMS* params, VARIANT* result, UINT* argErr, bool* called);
  const wchar_t* help;
  // The names of the `totalArgs` parameters in declaration order (their DISPIDs are their
  // indexes), or null when the names are not described.
  const wchar_t* const* paramNames = nullptr;
};

struct InterfaceDesc {
  const wchar_t* name;
  const IID* iid;
  const wchar_t* help;
  const wchar_t* baseName;      // L"IUnknown", L"IDispatch" or an interface of the library
  bool dual;                    // served through IDispatch
  bool dispatchOnly;            // a dispinterface (event interface)
  const DispatchMember* members;  // the base's members first, in slot order
  size_t memberCount;
};

struct EnumMember {
  const wchar_t* name;
  int32_t value;
};

struct EnumDesc {
  const wchar_t* name;
  const GUID* guid;
  const wchar_t* help;
  const EnumMember* members;
  size_t memberCount;
};

struct CoClassDesc {
  const wchar_t* name;
  const CLSID* clsid;
  const wchar_t* help;
  bool creatable;
  const wchar_t* progId;          // version-dependent, empty when none
  const wchar_t* versionIndependentProgId;
  const wchar_t* friendlyName;
  const IID* const* interfaces;   // default interface first
  size_t interfaceCount;
  const IID* sourceInterface;     // outgoing interface, or null
};

struct TypeLibDesc {
  const wchar_t* name;
  const GUID* libid;
  uint16_t majorVersion;
  uint16_t minorVersion;
  LCID lcid;
  const wchar_t* help;
  const EnumDesc* enums;
  size_t enumCount;
  const InterfaceDesc* interfaces;
  size_t interfaceCount;
  const CoClassDesc* coclasses;
  size_t coclassCount;

  const InterfaceDesc* findInterface(REFIID iid) const;
  const CoClassDesc* findCoClass(REFCLSID clsid) const;
  // "1.2"
  std::wstring versionText() const;
};

class RegistryTransaction;
class ServerModule;

// The server module that owns the library (null: none). The type information of the library
// holds that module's lock while it lives. A module sets itself for its library when it is
// made and clears it when it is destroyed.
void setTypeLibModule(const TypeLibDesc& lib, ServerModule* module);

// Adds the writing / removal of the type-library keys described above to a transaction.
void addTypeLibRegistration(RegistryTransaction& changes, const TypeLibDesc& lib, const std::wstring& modulePath);
void addTypeLibRemoval(RegistryTransaction& changes, const TypeLibDesc& lib);
// Forgets that the library was found registered (after its removal).
void forgetTypeLib(const TypeLibDesc& lib);

// S_OK while the library is registered, TYPE_E_LIBNOTREGISTERED otherwise.
HRESULT loadRegTypeLib(const TypeLibDesc& lib);

// Type information of an interface or coclass of the library (a new reference).
HRESULT getTypeInfoOfGuid(const TypeLibDesc& lib, REFGUID guid, ITypeInfo** info);

// IDispatch over a library's dispatch tables, for `instance` implementing interface `iid`.
HRESULT dispatchGetTypeInfo(const TypeLibDesc& lib, REFIID iid, UINT index, ITypeInfo** info);
HRESULT dispatchGetIDsOfNames(const TypeLibDesc& lib, REFIID iid, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT dispatchInvoke(const TypeLibDesc& lib, REFIID iid, void* instance, DISPID id, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace com

// IDispatch of a dual interface `Interface` whose library is returned by `libraryFunction()`.
#define COM_DISPATCH_IMPL(Interface, libraryFunction)                                               \
  HRESULT GetTypeInfoCount(UINT* count) override {                                                  \
    if (count == nullptr) return E_POINTER;                                                         \
    *count = 1;                                                                                     \
    return S_OK;                                                                                    \
  }                                                                                                 \
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {                                \
    return com::dispatchGetTypeInfo(libraryFunction(), com::InterfaceId<Interface>::value(), index, \
                                    info);                                                          \
  }                                                                                                 \
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {          \
    return com::dispatchGetIDsOfNames(libraryFunction(), com::InterfaceId<Interface>::value(),      \
                                      names, count, ids);                                           \
  }                                                                                                 \
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,          \
                 EXCEPINFO* excepInfo, UINT* argErr) override {                                     \
    return com::dispatchInvoke(libraryFunction(), com::InterfaceId<Interface>::value(),             \
                               static_cast<Interface*>(this), id, flags, params, result, excepInfo, \
                               argErr);                                                             \
  }
