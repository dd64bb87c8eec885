#pragma once
// FakeObject: the frame of the fake engine's objects: the module lock, the script read when the
// object is made, and the recording of each call.

#include <string>

#include "fake_script.h"
#include "platform/com/object_base.h"
#include "platform/com/type_library.h"
#include "raxoapi_idl.h"

namespace fake_engine {

com::ServerModule& fakeEngineModule();

class FakeObject : public com::ObjectBase {
 public:
  FakeObject();

 protected:
  HRESULT call(const std::string& name, const std::string& arguments = {}) const {
    return script_.call(name, arguments);
  }
  // A getter: records the call and, unless the script fails it, gives `value`.
  template <class T, class V>
  HRESULT answer(const std::string& name, const V& value, T* out) const {
    if (out == nullptr) return E_POINTER;
    const HRESULT hr = call(name);
    if (SUCCEEDED(hr)) *out = static_cast<T>(value);
    return hr;
  }
  // A getter of an object: records the call and, unless the script fails it, gives what `make`
  // returns (an interface pointer the caller owns; null when it cannot be made).
  template <class I, class Make>
  HRESULT answerObject(const std::string& name, const std::string& arguments, I** out, Make make) const {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = call(name, arguments);
    if (FAILED(hr)) return hr;
    *out = make();
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  // A setter: records the call with the value and, unless the script fails it, keeps the value.
  template <class V>
  HRESULT keep(const std::string& name, V value, V& field) const {
    const HRESULT hr = call(name, numberText(value));
    if (SUCCEEDED(hr)) field = value;
    return hr;
  }

  FakeScript script_;
};

// A new object of the fake made inside the server; the caller owns its one reference. Null
// when it cannot be made.
template <class T>
T* newFake() {
  T* object = nullptr;
  return SUCCEEDED(com::createObject(&object)) ? object : nullptr;
}

}  // namespace fake_engine

// A member the wizard never calls.
#define FAKE_NOT_USED(signature) \
  HRESULT signature override { return E_NOTIMPL; }
