#pragma once
// The maker's component object that an interface object keeps registered in the global
// interface table: creating it, fetching it for the calling thread, and closing it.

#include "com_call.h"
#include "ds/global_interface_ptr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "plugin_local.h"

namespace raxoeng {
namespace component RAXO_PLUGIN_LOCAL {

// Creates the component and asks for its interface T; an in-process object of this COM
// layer is running once it exists. A failed creation or a failed question is a failed call
// with its result, an object without T one with E_POINTER.
template <class T>
com::ComPtr<T> createComponent(const CLSID& clsid, DWORD context) {
    com::ComPtr<IUnknown> unknown;
    checkCom(CoCreateInstance(clsid, nullptr, context, IID_IUnknown, unknown.putVoid()));
    HRESULT hr = S_OK;
    auto object = com::ComPtr<T>::queryFrom(unknown.get(), &hr);
    unknown.reset();
    if (FAILED(hr) && hr != E_NOINTERFACE) throwComFailure(hr);
    if (!object) throwComFailure(E_POINTER);
    return object;
}

// The registered interface T for the calling thread; a failed fetch, or no interface at all,
// is a failed call.
template <class T>
com::ComPtr<T> registeredInterface(const GlobalInterfacePtr& registration) {
    com::ComPtr<T> object;
    checkCom(registration.copyTo(object.putVoid()));
    if (!object) throwComFailure(E_POINTER);
    return object;
}

// Closes the registered interface T (where it can be fetched) with `close`, then revokes the
// registration; a failure of either changes nothing of the other.
template <class T, class Close>
void closeAndRevoke(GlobalInterfacePtr& registration, Close close) {
    com::ComPtr<T> object;
    if (SUCCEEDED(registration.copyTo(object.putVoid())) && object) close(object.get());
    object.reset();
    registration.revoke();
}

}  // namespace component
}  // namespace raxoeng
