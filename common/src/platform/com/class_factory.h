#pragma once
// com::ClassFactory: the class object of one creatable class. It does not count towards the
// module's lock count; LockServer does.

#include "platform/com/object_base.h"
#include "platform/com/server_module.h"

namespace com {

class ClassFactory final : public ObjectBase, public IClassFactory {
 public:
  ClassFactory() : ObjectBase(nullptr) {}
  COM_OBJECT_UNKNOWN()

  void bind(ServerModule* module, ServerModule::Creator creator) {
    m_module = module;
    m_creator = creator;
  }

  void* findInterface(REFIID iid) override {
    return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
  }

  // E_POINTER for a null `object`; CLASS_E_NOAGGREGATION for an outer unknown with an IID other
  // than IUnknown; otherwise the class's creator.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    return m_creator(outer, iid, object);
  }

  HRESULT LockServer(BOOL lock) override {
    if (lock)
      m_module->lock();
    else
      m_module->unlock();
    return S_OK;
  }

 private:
  ServerModule* m_module = nullptr;
  ServerModule::Creator m_creator = nullptr;
};

}  // namespace com
