#pragma once
// The frame shared by the engine's coclasses: module lock, error context with the class's
// CLSID, ISupportErrorInfo answering S_OK for the class's own dual interfaces, and
// IProvideClassInfo from the registered type library.

#include "platform/com/com_error.h"
#include "platform/com/object_base.h"
#include "platform/com/object_error_info.h"
#include "platform/com/type_library.h"
#include "raxoapi_idl.h"

#include <vector>

namespace raxoapi {

class ApiObject : public com::ObjectBase, public ISupportErrorInfo, public IProvideClassInfo {
 public:
  ApiObject(REFCLSID clsid, std::vector<IID> errorInterfaces);

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;
  HRESULT GetClassInfo(ITypeInfo** info) override;

 protected:
  // ISupportErrorInfo and, when `classInfo`, IProvideClassInfo; else null.
  void* findFrameInterface(REFIID iid, bool classInfo);
  const com::ObjectErrorInfo& errors() const { return m_errors; }
  // The body of IPrivate::_Self: the address of this object as an ApiObject, the one form in
  // which reachImplementation (private_access.h) accepts it.
  HRESULT selfAddress(void** pVal);

 private:
  com::ObjectErrorInfo m_errors;
  std::vector<IID> m_errorInterfaces;
};

}  // namespace raxoapi
