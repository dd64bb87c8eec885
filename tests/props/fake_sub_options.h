#pragma once
// FakeSubOptions: the frame of the fake option sub-objects. Each call is counted; each setter
// is recorded by name and runs inside the error context, so that a refused value returns the
// HRESULT of its PAL::AppError and sets COM error information whose description is the
// engine catalogue's text (domain "raxo"), as the engine's objects do. ISupportErrorInfo
// answers S_OK for the sub-object's interfaces (unless the state says otherwise).

#include <memory>
#include <string>
#include <vector>

#include "fake_options_state.h"
#include "platform/com/com_error.h"
#include "platform/com/object_base.h"
#include "platform/com/object_error_info.h"

// IDispatch of a fake: the pages call the interfaces' own methods only.
#define FAKE_OPTIONS_NO_DISPATCH()                                                              \
  HRESULT GetTypeInfoCount(UINT*) override { return ++state().calls, E_NOTIMPL; }               \
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return ++state().calls, E_NOTIMPL; } \
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {                      \
    return ++state().calls, E_NOTIMPL;                                                          \
  }                                                                                             \
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { \
    return ++state().calls, E_NOTIMPL;                                                          \
  }

namespace propstest {

class FakeSubOptions : public com::ObjectBase, public ISupportErrorInfo {
 public:
  FakeSubOptions(std::shared_ptr<FakeOptionsState> state, std::vector<IID> errorInterfaces);

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

  FakeOptionsState& state() { return *m_state; }

 protected:
  void* findErrorInterface(REFIID iid);

  template <class T, class V>
  HRESULT read(T* out, const V& value) {
    ++state().calls;
    if (out == nullptr) return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
  }
  HRESULT readFlag(VARIANT_BOOL* out, bool value) { return read(out, value ? VARIANT_TRUE : VARIANT_FALSE); }

  // Runs a setter: counted and recorded as `name`, refused on a read-only object.
  template <class Body>
  HRESULT write(const char* name, REFIID iid, Body&& body) {
    ++state().calls;
    state().writes.push_back(name);
    return m_errors.run(iid, [&]() -> HRESULT {
      if (state().readOnly) _com_issue_error(E_ACCESSDENIED);
      body();
      return S_OK;
    });
  }

  // The engine's checks: 0x8004041B (0xC801001B with both limits) outside [lower, upper];
  // 0x80040419 (0xC8010019) for a minimum above its maximum; 0x8004041C (0xC801001C) for a
  // value without a meaning.
  static void checkRange(double value, double lower, double upper);
  static void checkRange(long value, long lower, long upper);
  static void checkOrder(double minimum, double maximum);
  [[noreturn]] static void failValue();
  // The options of a level: `refused` is the aggregation the level does not accept.
  static void checkAggregation(raxoAggregationMethod_e method, raxoAggregationMethod_e refused);

 private:
  std::shared_ptr<FakeOptionsState> m_state;
  std::vector<IID> m_errorInterfaces;
  com::ObjectErrorInfo m_errors;
};

}  // namespace propstest
