#pragma once
// com::ObjectBase: the frame of every COM object of a server: reference counting, the module
// lock count, aggregation, and QueryInterface through a table the class gives.
//
// A class derives from ObjectBase and from its interfaces, puts COM_OBJECT_UNKNOWN() in its
// body (the IUnknown of its interfaces, delegating to the controlling unknown) and answers
// findInterface with the interface pointer for an IID, or null. IUnknown itself is answered by
// the frame with the object's identity (the non-delegating unknown), so every QueryInterface for
// IUnknown gives the same pointer.
//
// Aggregation: an object made with an outer unknown delegates the IUnknown of its interfaces to
// the outer object; its non-delegating unknown (what the creator returns to the outer object)
// keeps the object's own count.
//
// Life: the constructor takes one module lock (when a module is given) and the destructor
// drops it; finalConstruct runs after construction with the count held at one; the last
// Release runs finalRelease and deletes the object.

#include "platform/com/interfaces.h"

#include <atomic>
#include <new>

namespace com {

class ServerModule;

class ObjectBase {
 public:
  explicit ObjectBase(ServerModule* module);
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;
  virtual ~ObjectBase();

  // The interface of this object for `iid` (IUnknown excluded), or null.
  virtual void* findInterface(REFIID iid) = 0;
  // Runs once after construction with the reference count at one; a failure destroys the object.
  virtual HRESULT finalConstruct() { return S_OK; }
  // Runs at the last Release, before the destructor.
  virtual void finalRelease() {}

  IUnknown* controllingUnknown() const { return m_controlling; }
  IUnknown* innerUnknown() { return &m_inner; }
  bool isAggregated() const { return m_controlling != &m_inner; }
  void setOuter(IUnknown* outer) { m_controlling = outer != nullptr ? outer : &m_inner; }
  // The object behind the identity unknown that innerUnknown() gave.
  static ObjectBase* fromInner(IUnknown* inner) { return static_cast<Inner*>(inner)->owner(); }

 private:
  // The non-delegating IUnknown of the object.
  class Inner final : public IUnknown {
   public:
    explicit Inner(ObjectBase* owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    ObjectBase* owner() const { return m_owner; }

   private:
    ObjectBase* m_owner;
  };

  Inner m_inner;
  IUnknown* m_controlling;
  std::atomic<ULONG> m_refs{0};
  ServerModule* m_module;
};

// The instance creator of a class T (default-constructible): makes a plain object without
// `outer`, an aggregated one with it (then `iid` must be IID_IUnknown: CLASS_E_NOAGGREGATION),
// runs finalConstruct and queries the requested interface. E_OUTOFMEMORY when the object cannot
// be made or its constructor throws.
template <class T>
HRESULT createInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  T* instance = nullptr;
  try {
    instance = new (std::nothrow) T();
  } catch (...) {  // a constructor that throws is reported like an allocation failure
    return E_OUTOFMEMORY;
  }
  if (instance == nullptr) return E_OUTOFMEMORY;
  instance->setOuter(outer);
  IUnknown* inner = instance->innerUnknown();
  inner->AddRef();
  HRESULT hr = instance->finalConstruct();
  if (SUCCEEDED(hr)) hr = inner->QueryInterface(iid, object);
  inner->Release();
  return hr;
}

// Makes a plain object of T for use inside the server: *object holds one reference (release
// it with (*object)->innerUnknown()->Release() or through any of its interfaces).
template <class T>
HRESULT createObject(T** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IUnknown* unknown = nullptr;
  const HRESULT hr = createInstance<T>(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (FAILED(hr)) return hr;
  // The identity unknown is the frame's inner unknown; recover the object from it.
  *object = static_cast<T*>(ObjectBase::fromInner(unknown));
  return S_OK;
}

}  // namespace com

// The IUnknown of a class's interfaces: delegates to the controlling unknown.
#define COM_OBJECT_UNKNOWN()                                                                \
  HRESULT QueryInterface(REFIID iid, void** object) override {                              \
    return controllingUnknown()->QueryInterface(iid, object);                               \
  }                                                                                         \
  ULONG AddRef() override { return controllingUnknown()->AddRef(); }                        \
  ULONG Release() override { return controllingUnknown()->Release(); }
