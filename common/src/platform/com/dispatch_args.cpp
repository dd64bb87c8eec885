/*
 * Turns the DISPPARAMS of one call into typed arguments and carries the results back. bind() fills
 * m_position, the map from parameter index to argument position, which raw() reads for the
 * getters. Each getter files what it acquires in m_converted, m_interfaces or m_staged, so a call
 * that fails half-way is cleaned up by the destructor. Output parameters get a slot in a staged
 * value; commit() moves those values into the caller's references, and without it they are
 * dropped.
 */
#include "platform/com/dispatch_args.h"

#include "platform/com/bstr.h"

#include <cstring>

namespace com {

// A value the member writes, and where it goes when the call succeeded.
struct DispArgs::Staged {
  enum Target { Dropped, IntoVariant, IntoReference };
  VARIANT value{};
  // Stays Dropped until the argument's reference has been checked, so commit() never follows an
  // unchecked target.
  Target kind = Dropped;
  VARIANT* target = nullptr;  // IntoVariant: the referenced variant; IntoReference: the VT_BYREF argument
};

namespace {

// Both tests are needed: a VT_ERROR variant with another code is a real argument.
bool isMissingMarker(const VARIANT* v) { return v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND; }

bool isInterfaceType(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// Replaces the value a VT_BYREF argument of base type `vt` refers to, releasing the old one.
void storeThroughReference(VARIANT& reference, VARIANT& value) {
  // For example VT_BYREF|VT_BSTR (0x4008) gives VT_BSTR (0x0008).
  const VARTYPE vt = static_cast<VARTYPE>(reference.vt & ~VT_BYREF);
  // The caller's variable owns its old text or interface, which would leak if it were just
  // overwritten. Other types own nothing here.
  if (vt == VT_BSTR) {
    SysFreeString(*reference.pbstrVal);
  } else if (isInterfaceType(vt)) {
    if (*reference.ppunkVal != nullptr) (*reference.ppunkVal)->Release();
  }
  // The members of the variant's union share one address, so copying from llVal works for each
  // scalar type; the size keeps the write within the caller's variable.
  std::memcpy(reference.byref, &value.llVal, variantScalarSize(vt));
  VariantInit(&value);  // ownership moved to the caller
}

}  // namespace

DispArgs::DispArgs(DISPPARAMS* params, UINT* argErr, UINT paramCount, bool propertyPut)
    : m_params(params), m_argErr(argErr), m_paramCount(paramCount), m_propertyPut(propertyPut) {}

DispArgs::~DispArgs() {
  // These are plain pointers, so each variant needs both its content cleared and its own memory
  // deleted.
  for (VARIANT* v : m_converted) {
    VariantClear(v);
    delete v;
  }
  for (IUnknown* unknown : m_interfaces)
    if (unknown != nullptr) unknown->Release();
  for (auto& staged : m_staged) VariantClear(&staged->value);
}

HRESULT DispArgs::bind() {
  // Before this the map is empty and raw() finds no argument at all; -1 marks a parameter nothing
  // has been bound to yet.
  m_position.assign(m_paramCount, -1);
  const UINT named = m_params->cNamedArgs;
  // Must come before the subtraction below, which is unsigned and would wrap if there were more
  // named arguments than arguments.
  if (named > m_params->cArgs || (named > 0 && m_params->rgdispidNamedArgs == nullptr)) return E_INVALIDARG;
  const UINT positional = m_params->cArgs - named;
  if (positional > m_paramCount) return DISP_E_BADPARAMCOUNT;
  // With cArgs 3 and one named argument, parameter 0 is at position 2 and parameter 1 at position
  // 1; position 0 is the named one.
  for (UINT i = 0; i < positional; ++i) m_position[i] = static_cast<int>(m_params->cArgs - 1 - i);
  for (UINT j = 0; j < named; ++j) {
    DISPID id = m_params->rgdispidNamedArgs[j];
    // In a put with two parameters (an index and the new value) the marker becomes 1, the value's
    // index.
    if (id == DISPID_PROPERTYPUT && m_propertyPut && m_paramCount > 0) id = static_cast<DISPID>(m_paramCount - 1);
    // A position already set means a duplicate, also when a positional argument filled the
    // parameter. Here j is already an argument position, hence refuseAt() and not refuse().
    if (id < 0 || static_cast<UINT>(id) >= m_paramCount || m_position[id] >= 0)
      return refuseAt(j, DISP_E_PARAMNOTFOUND);
    m_position[id] = static_cast<int>(j);
  }
  return S_OK;
}

VARIANT* DispArgs::raw(UINT index) {
  if (index >= m_position.size() || m_position[index] < 0) return nullptr;
  return &m_params->rgvarg[m_position[index]];
}

bool DispArgs::missing(UINT index) {
  const VARIANT* source = raw(index);
  return source == nullptr || isMissingMarker(source);
}

// Translates the parameter index into the caller's argument position. A parameter that was left
// out has no position, so *argErr is then not written.
HRESULT DispArgs::refuse(UINT index, HRESULT hr) {
  if (index < m_position.size() && m_position[index] >= 0) return refuseAt(static_cast<UINT>(m_position[index]), hr);
  return hr;
}

HRESULT DispArgs::refuseAt(UINT position, HRESULT hr) {
  if (m_argErr != nullptr) *m_argErr = position;
  return hr;
}

DispArgs::Staged& DispArgs::stage() {
  // Each value has its own allocation because getters hand out pointers into it, which must
  // survive growth of the vector.
  m_staged.push_back(std::make_unique<Staged>());
  VariantInit(&m_staged.back()->value);
  return *m_staged.back();
}

HRESULT DispArgs::get(UINT index, VARTYPE vt, VARIANT*& value) {
  if (missing(index)) return refuse(index, DISP_E_PARAMNOTOPTIONAL);
  VARIANT* source = raw(index);
  auto* converted = new VARIANT;
  VariantInit(converted);
  // Filed before the conversion, so the destructor also frees it when the conversion fails.
  m_converted.push_back(converted);
  const HRESULT hr = VariantChangeType(converted, source, 0, vt);
  if (FAILED(hr)) return refuse(index, hr == E_INVALIDARG ? DISP_E_TYPEMISMATCH : hr);
  value = converted;
  return S_OK;
}

HRESULT DispArgs::getVariant(UINT index, VARIANT*& value) {
  VARIANT* source = raw(index);
  if (source == nullptr) {
    // One marker serves all left-out parameters; it is set afresh on each call in case a member
    // wrote to it.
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
  if (missing(index)) return refuse(index, DISP_E_PARAMNOTOPTIONAL);
  VARIANT* source = raw(index);
  // A script variable often arrives as a reference to a variant; one such level is removed to
  // reach the pointer inside.
  if (source->vt == (VT_BYREF | VT_VARIANT) && source->pvarVal != nullptr) source = source->pvarVal;
  IUnknown* unknown = nullptr;
  switch (source->vt) {
    // An empty argument succeeds with *object still null, as does a null pointer below.
    case VT_EMPTY: return S_OK;
    case VT_UNKNOWN: case VT_DISPATCH: unknown = source->punkVal; break;
    case VT_BYREF | VT_UNKNOWN: case VT_BYREF | VT_DISPATCH:
      unknown = source->ppunkVal != nullptr ? *source->ppunkVal : nullptr;
      break;
    default: return refuse(index, DISP_E_TYPEMISMATCH);
  }
  if (unknown == nullptr) return S_OK;
  if (FAILED(unknown->QueryInterface(iid, object))) return refuse(index, DISP_E_TYPEMISMATCH);
  // QueryInterface added a reference; filing it here leaves the release to the destructor.
  m_interfaces.push_back(static_cast<IUnknown*>(*object));
  return S_OK;
}

HRESULT DispArgs::getRef(UINT index, VARTYPE vt, bool in, bool optional, const IID* iid, void*& slot) {
  Staged& staged = stage();
  // Set before any check, so a missing optional parameter still gives the member a place to write.
  slot = &staged.value.llVal;
  staged.value.vt = vt;  // an all-zero value of the type: null text, null pointer, 0
  if (missing(index)) return optional ? S_OK : refuse(index, DISP_E_PARAMNOTOPTIONAL);
  VARIANT* source = raw(index);
  if (!(source->vt & VT_BYREF)) return refuse(index, DISP_E_TYPEMISMATCH);
  if (source->byref == nullptr) return refuse(index, E_INVALIDARG);
  const VARTYPE base = static_cast<VARTYPE>(source->vt & ~VT_BYREF);
  // A variant target takes any type, while a typed reference must match `vt` exactly: a
  // VT_BYREF|VT_I4 argument does not fit a VT_BSTR parameter.
  if (base == VT_VARIANT) {
    staged.kind = Staged::IntoVariant;
    staged.target = source->pvarVal;
  } else if (base == vt) {
    staged.kind = Staged::IntoReference;
    staged.target = source;
  } else {
    return refuse(index, DISP_E_TYPEMISMATCH);
  }
  if (!in) return S_OK;
  VariantInit(&staged.value);
  const HRESULT hr = VariantChangeType(&staged.value, source, 0, vt);
  if (FAILED(hr)) {
    staged.value.vt = vt;
    // Undoes the target chosen above, so commit() leaves the caller's value alone.
    staged.kind = Staged::Dropped;
    return refuse(index, hr == E_INVALIDARG ? DISP_E_TYPEMISMATCH : hr);
  }
  if (!isInterfaceType(vt) || iid == nullptr || staged.value.punkVal == nullptr) return S_OK;
  void* typed = nullptr;
  const HRESULT qi = staged.value.punkVal->QueryInterface(*iid, &typed);
  // The converted pointer's reference is given up whether or not the query succeeded; the staged
  // value then owns only the one for `iid`.
  staged.value.punkVal->Release();
  staged.value.punkVal = static_cast<IUnknown*>(typed);
  return FAILED(qi) ? refuse(index, DISP_E_TYPEMISMATCH) : S_OK;
}

HRESULT DispArgs::getVariantRef(UINT index, bool in, bool optional, VARIANT*& slot) {
  Staged& staged = stage();
  slot = &staged.value;
  if (missing(index)) {
    staged.value.vt = VT_ERROR;
    staged.value.scode = DISP_E_PARAMNOTFOUND;
    return optional ? S_OK : refuse(index, DISP_E_PARAMNOTOPTIONAL);
  }
  VARIANT* source = raw(index);
  if (source->vt != (VT_BYREF | VT_VARIANT)) return refuse(index, DISP_E_TYPEMISMATCH);
  if (source->pvarVal == nullptr) return refuse(index, E_INVALIDARG);
  if (in) {
    // The staged entry made above stays Dropped, so commit() does not touch this parameter.
    slot = source->pvarVal;  // the member reads and replaces the caller's variant itself
    return S_OK;
  }
  staged.kind = Staged::IntoVariant;
  staged.target = source->pvarVal;
  return S_OK;
}

void DispArgs::commit() {
  for (auto& staged : m_staged) {
    if (staged->kind == Staged::IntoVariant) {
      VariantClear(staged->target);
      *staged->target = staged->value;
      // The target owns the content now; without this reset the destructor would clear it a second
      // time.
      VariantInit(&staged->value);
    } else if (staged->kind == Staged::IntoReference) {
      storeThroughReference(*staged->target, staged->value);
    }
    // Makes a second commit() do nothing.
    staged->kind = Staged::Dropped;
  }
}

}  // namespace com
