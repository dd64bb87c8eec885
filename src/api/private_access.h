#pragma once
// Reaching the implementation object behind an interface pointer that a client passed in:
// QueryInterface for the declared interface, then for IPrivate, then _Self, whose address is an
// ApiObject (ApiObject::selfAddress) that must be of class Impl. Objects of other servers (no
// such interface, or no IPrivate) and objects that lead to an engine object of another class
// are refused with E_NOINTERFACE, raised as a _com_error so that the calling method reports it
// with error information. This is the only way in. The object stays valid while `held` keeps
// its reference.

#include "api_object.h"
#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"
#include "raxoapi_idl.h"

namespace raxoapi {

template <class Impl, class Interface>
Impl* reachImplementation(IUnknown* argument, com::ComPtr<Interface>& held) {
  held = com::ComPtr<Interface>::queryFrom(argument);
  if (!held) _com_issue_error(E_NOINTERFACE);
  auto privateItf = com::ComPtr<IPrivate>::queryFrom(held.get());
  if (!privateItf) _com_issue_error(E_NOINTERFACE);
  void* self = nullptr;
  const HRESULT hr = privateItf->get__Self(&self);
  if (FAILED(hr)) _com_issue_error(hr);
  auto* impl = dynamic_cast<Impl*>(static_cast<ApiObject*>(self));
  if (impl == nullptr) _com_issue_error(E_NOINTERFACE);
  return impl;
}

}  // namespace raxoapi
