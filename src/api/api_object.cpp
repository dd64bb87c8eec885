/*
 * Implements the COM duties the engine's classes share, using the CLSID and the interface list
 * that the derived class passes to the constructor.
 */
#include "api_object.h"

#include "api_module.h"

#include <utility>

namespace raxoapi {

ApiObject::ApiObject(REFCLSID clsid, std::vector<IID> errorInterfaces)
    : ObjectBase(&module()), m_errors(clsid, errorSource()), m_errorInterfaces(std::move(errorInterfaces)) {}

HRESULT ApiObject::InterfaceSupportsErrorInfo(REFIID iid) {
  for (const IID& own : m_errorInterfaces)
    if (own == iid) return S_OK;
  // S_FALSE is a success code, so a caller has to compare with S_OK; SUCCEEDED would accept both
  // answers.
  return S_FALSE;
}

HRESULT ApiObject::GetClassInfo(ITypeInfo** info) {
  return com::getTypeInfoOfGuid(raxoapiTypeLib(), m_errors.clsid(), info);
}

HRESULT ApiObject::selfAddress(void** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<ApiObject*>(this);
  return S_OK;
}

// Adds no reference to the pointer it returns.
void* ApiObject::findFrameInterface(REFIID iid, bool classInfo) {
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  if (classInfo && iid == IID_IProvideClassInfo) return static_cast<IProvideClassInfo*>(this);
  return nullptr;
}

}  // namespace raxoapi
