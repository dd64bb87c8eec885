#pragma once
// com::DispArgs: the arguments of one IDispatch::Invoke call, as the generated dispatch thunks
// read them. Arguments are numbered in declaration order (DISPPARAMS holds them in reverse).
// Each conversion failure gives the Automation result (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW,
// ...) and stores the failing argument's DISPPARAMS position in *argErr. Converted values live
// until the DispArgs ends.

#include "platform/com/interfaces.h"

#include <vector>

namespace com {

class DispArgs {
 public:
  DispArgs(DISPPARAMS* params, UINT* argErr) : m_params(params), m_argErr(argErr) {}
  DispArgs(const DispArgs&) = delete;
  DispArgs& operator=(const DispArgs&) = delete;
  ~DispArgs();

  // Argument `index` converted to `vt` (a scalar type or VT_BSTR); `value` points at the
  // converted variant.
  HRESULT get(UINT index, VARTYPE vt, VARIANT*& value);
  // Argument `index` as given (one VT_BYREF|VT_VARIANT level removed is left to the callee);
  // a missing optional argument is VT_ERROR with DISP_E_PARAMNOTFOUND.
  HRESULT getVariant(UINT index, VARIANT*& value);
  // Argument `index` as an interface pointer of `iid` (null for VT_EMPTY or a null pointer);
  // the reference is released when the DispArgs ends.
  HRESULT getInterface(UINT index, REFIID iid, void** object);

 private:
  VARIANT* raw(UINT index);
  HRESULT refuse(UINT index, HRESULT hr);

  DISPPARAMS* m_params;
  UINT* m_argErr;
  std::vector<VARIANT*> m_converted;
  std::vector<IUnknown*> m_interfaces;
  VARIANT m_missing{};
};

}  // namespace com
