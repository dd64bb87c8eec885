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
