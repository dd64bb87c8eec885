#include "platform/com/dispatch_args.h"

namespace com {

DispArgs::~DispArgs() {
  for (VARIANT* v : m_converted) {
    VariantClear(v);
    delete v;
  }
  for (IUnknown* unknown : m_interfaces)
    if (unknown != nullptr) unknown->Release();
}

VARIANT* DispArgs::raw(UINT index) {
  if (index >= m_params->cArgs) return nullptr;
  return &m_params->rgvarg[m_params->cArgs - 1 - index];
}

HRESULT DispArgs::refuse(UINT index, HRESULT hr) {
  if (m_argErr != nullptr) *m_argErr = m_params->cArgs - 1 - index;
  return hr;
}

HRESULT DispArgs::get(UINT index, VARTYPE vt, VARIANT*& value) {
  VARIANT* source = raw(index);
  if (source == nullptr) return DISP_E_PARAMNOTOPTIONAL;
  auto* converted = new VARIANT;
  VariantInit(converted);
  m_converted.push_back(converted);
  const HRESULT hr = VariantChangeType(converted, source, 0, vt);
  if (FAILED(hr)) return refuse(index, hr == E_INVALIDARG ? DISP_E_TYPEMISMATCH : hr);
  value = converted;
  return S_OK;
}

HRESULT DispArgs::getVariant(UINT index, VARIANT*& value) {
  VARIANT* source = raw(index);
  if (source == nullptr) {
    VariantInit(&m_missing);
    m_missing.vt = VT_ERROR;
    m_missing.scode = DISP_E_PARAMNOTFOUND;
    value = &m_missing;
    return S_OK;
  }
  value = source;
  return S_OK;
}

HRESULT DispArgs::getInterface(UINT index, REFIID iid, void** object) {
  *object = nullptr;
  VARIANT* source = raw(index);
  if (source == nullptr) return DISP_E_PARAMNOTOPTIONAL;
  if (source->vt == (VT_BYREF | VT_VARIANT) && source->pvarVal != nullptr) source = source->pvarVal;
  IUnknown* unknown = nullptr;
  switch (source->vt) {
    case VT_EMPTY: return S_OK;
    case VT_UNKNOWN: case VT_DISPATCH: unknown = source->punkVal; break;
    case VT_BYREF | VT_UNKNOWN: case VT_BYREF | VT_DISPATCH:
      unknown = source->ppunkVal != nullptr ? *source->ppunkVal : nullptr;
      break;
    default: return refuse(index, DISP_E_TYPEMISMATCH);
  }
  if (unknown == nullptr) return S_OK;
  if (FAILED(unknown->QueryInterface(iid, object))) return refuse(index, DISP_E_TYPEMISMATCH);
  m_interfaces.push_back(static_cast<IUnknown*>(*object));
  return S_OK;
}

}  // namespace com
