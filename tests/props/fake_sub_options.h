#pragma once
// FakeSubOptions: the frame of the fake option sub-objects. Each call is counted; each setter
// is recorded by name and runs inside the error context, so that a refused value returns the
// HRESULT of its PAL::AppError and sets COM error information whose description is the
// engine catalogue's text (domain "raxo"), as the engine's objects do. ISupportErrorInfo
// answers S_OK for the sub-object's interfaces (unless the state says otherwise). Where the
// state gives a range or a refusal's text, that replaces the engine's; where it has a hook,
// every getter and setter passes through it first.

#include <initializer_list>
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

  // Runs a getter: counted, passed to the state's hook as "get_<name>", then answered.
  template <class T, class V>
  HRESULT read(const char* name, T* out, const V& value) {
    ++state().calls;
    if (out == nullptr) return E_POINTER;
    const HRESULT hook = callHook(std::string("get_") + name, {});
    if (FAILED(hook)) return hook;
    *out = static_cast<T>(value);
    return S_OK;
  }
  // A flag's getter: the state's reply for `name` when it has one, else the flag.
  HRESULT readFlag(const char* name, VARIANT_BOOL* out, bool value) {
    const auto reply = state().flagReplies.find(name);
    if (reply != state().flagReplies.end()) return read(name, out, reply->second);
    return read(name, out, value ? VARIANT_TRUE : VARIANT_FALSE);
  }

  // Runs a setter: counted and recorded as `name` (a property, or a method whose name starts
  // with "Set"), passed to the state's hook with `arguments`, refused on a read-only object.
  template <class Body, class... Arguments>
  HRESULT write(const char* name, REFIID iid, Body&& body, Arguments... arguments) {
    ++state().calls;
    state().writes.push_back(name);
    const HRESULT hook = callHook(methodOf(name), argumentsText({static_cast<double>(arguments)...}));
    if (FAILED(hook)) return hook;
    return m_errors.run(iid, [&]() -> HRESULT {
      if (state().readOnly) _com_issue_error(E_ACCESSDENIED);
      try {
        body();
      } catch (const Refusal& refusal) {
        return m_errors.setError(iid, refusal.code, refusal.text);
      }
      state().flagReplies.erase(name);  // a flag that is set answers as set
      return S_OK;
    });
  }

  // The engine's checks, with the state's ranges and texts where it has them: 0x8004041B
  // (0xC801001B with both limits) outside the range of `name`, [lower, upper] unless the state
  // replaces it; 0x80040419 (0xC8010019) for a minimum above its maximum; E_INVALIDARG for a
  // negative count; 0x8004041C (0xC801001C) for a value without a meaning.
  void checkRange(const char* name, double value, double lower, double upper);
  void checkRange(const char* name, long value, long lower, long upper);
  void checkOrder(double minimum, double maximum);
  void checkCount(const char* name, long value, long lower, long upper);
  [[noreturn]] static void failValue();
  // The options of a level: `refused` is the aggregation the level does not accept.
  void checkAggregation(raxoAggregationMethod_e method, raxoAggregationMethod_e refused);
  // Refuses with `code`: the state's text for it when it has one, else `message`.
  [[noreturn]] void refuse(HRESULT code, uint32_t message);

  // The state's hook for `method` (S_OK without one).
  HRESULT callHook(const std::string& method, const std::string& arguments);

 private:
  // A refusal whose text the state gives.
  struct Refusal {
    HRESULT code;
    std::wstring text;
  };

  static std::string methodOf(const std::string& name) { return name.rfind("Set", 0) == 0 ? name : "put_" + name; }
  static std::string argumentsText(std::initializer_list<double> values);
  // Refuses `value` outside the range the state gives for `name` (it must have one).
  void checkStateRange(const char* name, double value);

  std::shared_ptr<FakeOptionsState> m_state;
  std::vector<IID> m_errorInterfaces;
  com::ObjectErrorInfo m_errors;
};

}  // namespace propstest
