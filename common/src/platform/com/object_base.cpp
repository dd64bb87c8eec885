/*
 * Counts references in the object's inner unknown and destroys the object when the count reaches
 * zero; a given module stays locked from construction to destruction.
 */
#include "platform/com/object_base.h"

#include "platform/com/server_module.h"

namespace com {

ObjectBase::ObjectBase(ServerModule* module) : m_inner(this), m_controlling(&m_inner), m_module(module) {
  if (m_module != nullptr) m_module->lock();
}

ObjectBase::~ObjectBase() {
  if (m_module != nullptr) m_module->unlock();
}

HRESULT ObjectBase::Inner::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  void* found = m_owner->findInterface(iid);
  if (found == nullptr) return E_NOINTERFACE;
  *object = found;
  // The interfaces release through the controlling unknown, so the reference is taken there; for
  // an aggregated object that is the outer object, not the count kept here.
  m_owner->m_controlling->AddRef();
  return S_OK;
}

ULONG ObjectBase::Inner::AddRef() { return ++m_owner->m_refs; }

ULONG ObjectBase::Inner::Release() {
  const ULONG left = --m_owner->m_refs;
  if (left != 0) return left;
  // Guards against a second destruction by AddRef/Release pairs during finalRelease.
  m_owner->m_refs = 0x40000000;
  m_owner->finalRelease();
  delete m_owner;
  return 0;
}

}  // namespace com
