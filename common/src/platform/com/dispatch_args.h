#pragma once
// com::DispArgs: the arguments of one IDispatch::Invoke call, as the generated dispatch thunks
// read them. Parameters are numbered in declaration order, the return value excluded.
//
// Binding: DISPPARAMS holds the positional arguments in reverse order behind the named ones;
// a named argument's DISPID is the index of its parameter (DISPID_PROPERTYPUT names the last
// parameter of a property put). A named index out of range or given twice gives
// DISP_E_PARAMNOTFOUND. A parameter left out, or passed as VT_ERROR holding
// DISP_E_PARAMNOTFOUND, is missing.
//
// By-reference rules of [out] and [in, out] parameters: the caller passes VT_BYREF of the
// parameter's own type, or VT_BYREF|VT_VARIANT. The member works on a staged value (for
// [in, out] converted from what the reference holds); only after the member succeeded does
// commit() write it back, releasing what the reference held before (a VT_BYREF|VT_VARIANT
// target receives a variant of the parameter's type). A value that is not by reference, or of
// another type, gives DISP_E_TYPEMISMATCH; a null reference E_INVALIDARG. A missing optional
// [out] parameter gets a staged value that is dropped.
//
// Each failure stores the failing argument's DISPPARAMS position in *argErr. Converted and
// staged values live until the DispArgs ends.

#include "platform/com/interfaces.h"

#include <memory>
#include <vector>

namespace com {

class DispArgs {
 public:
  DispArgs(DISPPARAMS* params, UINT* argErr, UINT paramCount, bool propertyPut);
  DispArgs(const DispArgs&) = delete;
  DispArgs& operator=(const DispArgs&) = delete;
  ~DispArgs();

  // Matches the arguments to the parameters (see above); call before any other operation.
  HRESULT bind();

  // Argument `index` converted to `vt` (a scalar type or VT_BSTR); `value` points at the
  // converted variant.
  HRESULT get(UINT index, VARTYPE vt, VARIANT*& value);
  // Argument `index` as given (one VT_BYREF|VT_VARIANT level removed is left to the callee);
  // a missing optional argument is VT_ERROR with DISP_E_PARAMNOTFOUND.
  HRESULT getVariant(UINT index, VARIANT*& value);
  // Argument `index` as an interface pointer of `iid` (null for VT_EMPTY or a null pointer);
  // the reference is released when the DispArgs ends.
  HRESULT getInterface(UINT index, REFIID iid, void** object);
  // [out] (`in` false) or [in, out] parameter `index` of type `vt`: `slot` points at the
  // staged value the member writes (a pointer to the C++ type of `vt`). For VT_UNKNOWN and
  // VT_DISPATCH, `iid` names the interface the member expects.
  HRESULT getRef(UINT index, VARTYPE vt, bool in, bool optional, const IID* iid, void*& slot);
  // [out] or [in, out] VARIANT* parameter `index`.
  HRESULT getVariantRef(UINT index, bool in, bool optional, VARIANT*& slot);
  // Writes the staged [out] values back to the caller's references.
  void commit();

 private:
  struct Staged;

  VARIANT* raw(UINT index);
  bool missing(UINT index);
  HRESULT refuse(UINT index, HRESULT hr);
  HRESULT refuseAt(UINT position, HRESULT hr);
  Staged& stage();

  DISPPARAMS* m_params;
  UINT* m_argErr;
  UINT m_paramCount;
  bool m_propertyPut;
  std::vector<int> m_position;  // DISPPARAMS position of each parameter, -1 when left out
  std::vector<VARIANT*> m_converted;
  std::vector<IUnknown*> m_interfaces;
  std::vector<std::unique_ptr<Staged>> m_staged;
  VARIANT m_missing{};
};

}  // namespace com
