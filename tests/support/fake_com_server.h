#pragma once

// The frame of a fake maker component: a library that stands in for a maker's in-process COM
// server in the plug-ins' tests. It serves one class, whose objects are made new for each
// CreateInstance, and registers itself into the registry that the test points
// HALVORN_REGISTRY_DIR at. A fake defines its four server exports with one line:
//   FAKE_COM_SERVER_EXPORTS(DataReader, kClsidDataAccess)
// where the class has a default constructor, starts with one reference and answers
// QueryInterface. Tests then load the library and call its DllRegisterServer.

#include <dlfcn.h>

#include <string>

#include "pal/code_cvt.h"
#include "platform/com/registry_transaction.h"
#include "platform/com/runtime.h"

namespace fake_com {

// The class factory of a fake's one class; it lives as long as the library, so its reference
// count is not kept.
template <class Object>
class SingleClassFactory : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        Object* made = new Object();
        const HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// DllGetClassObject of a fake serving `served` with objects of `Object`.
template <class Object>
HRESULT classObject(REFCLSID served, REFCLSID clsid, REFIID iid, void** object) {
    static SingleClassFactory<Object> factory;
    if (clsid != served) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}

// The registry key that names the library serving `clsid`.
inline std::wstring serverKeyOf(REFCLSID clsid) {
    OLECHAR text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return L"CLSID\\" + std::wstring(text) + L"\\InprocServer32";
}

// Registers the library that holds `anchor` as the server of `clsid`. The anchor must be a
// symbol internal to that library: an exported one may resolve to another server loaded earlier.
inline HRESULT registerServer(REFCLSID clsid, const void* anchor) {
    Dl_info info{};
    ::dladdr(anchor, &info);
    com::RegistryTransaction changes(registry::Hive::ClassesRoot);
    changes.setString(serverKeyOf(clsid), L"", PAL::fromUtf8(info.dli_fname));
    return changes.commit();
}

inline HRESULT unregisterServer(REFCLSID clsid) {
    com::RegistryTransaction changes(registry::Hive::ClassesRoot);
    changes.deleteTree(serverKeyOf(clsid));
    return changes.commit();
}

}  // namespace fake_com

// The server exports of a fake serving `clsid` with objects of `Object`; written once at file
// scope of the fake's source, outside any namespace.
#define FAKE_COM_SERVER_EXPORTS(Object, clsid)                                                          \
    namespace {                                                                                         \
    const char kFakeServerAnchor = 0;                                                                   \
    }                                                                                                   \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID asked, REFIID iid, \
                                                                                void** object) {        \
        return fake_com::classObject<Object>(clsid, asked, iid, object);                                \
    }                                                                                                   \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }     \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                     \
        return fake_com::registerServer(clsid, &kFakeServerAnchor);                                     \
    }                                                                                                   \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {                   \
        return fake_com::unregisterServer(clsid);                                                       \
    }
