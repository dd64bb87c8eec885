/*
 * Holds the checks that the setters of the fake option objects run, and the ways those checks
 * refuse a value. A check runs in the body that write() is given and ends it by throwing: a
 * Refusal when the shared state supplies the text, else a PAL::AppError or a _com_error. write()
 * turns a Refusal into error information itself, while the other exceptions leave its body for
 * m_errors.run. The state is looked up at each call, so a test can change ranges, texts or the
 * hook while the object lives.
 */
#include "fake_sub_options.h"

#include <algorithm>
#include <cstdio>

#include "pal/app_error.h"
#include "pal/message.h"
#include "platform/com/error_source.h"

namespace propstest {

namespace {

const char* const kSource = "fake_options";

// The engine's catalogue, found as the engine's own objects find it.
const com::ErrorSource& engineCatalogue() {
  static const com::ErrorSource source(L"raxo", L"{5FED64A1-38FF-4829-9DF1-57A8CE59B43A}", L"1.2");
  return source;
}

// A class id of the fakes, unknown to the registry: their error information names no ProgID.
const CLSID kFakeClsid{0x6b1f3c52, 0x0d4e, 0x4a57, {0x9a, 0x2e, 0x11, 0x5c, 0x7e, 0x40, 0x21, 0x09}};

}  // namespace

// `state` must not be null: the base class is initialized first and reads `state->module`, before
// the pointer is moved into m_state.
FakeSubOptions::FakeSubOptions(std::shared_ptr<FakeOptionsState> state, std::vector<IID> errorInterfaces)
    : ObjectBase(state->module),
      m_state(std::move(state)),
      m_errorInterfaces(std::move(errorInterfaces)),
      m_errors(kFakeClsid, engineCatalogue()) {}

HRESULT FakeSubOptions::InterfaceSupportsErrorInfo(REFIID iid) {
  ++state().calls;
  if (!state().errorInfo) return S_FALSE;
  return std::find(m_errorInterfaces.begin(), m_errorInterfaces.end(), iid) != m_errorInterfaces.end() ? S_OK
                                                                                                      : S_FALSE;
}

void* FakeSubOptions::findErrorInterface(REFIID iid) {
  // The cast selects the ISupportErrorInfo base; with several bases, a void pointer made straight
  // from `this` could hold another address. No reference is added here.
  return iid == IID_ISupportErrorInfo ? static_cast<ISupportErrorInfo*>(this) : nullptr;
}

HRESULT FakeSubOptions::callHook(const std::string& method, const std::string& arguments) {
  return state().onCall ? state().onCall(method, arguments) : S_OK;
}

// Joins the values with single spaces, so {1, 2.5} gives "1 2.5".
std::string FakeSubOptions::argumentsText(std::initializer_list<double> values) {
  std::string text;
  for (double value : values) {
    char number[32];
    std::snprintf(number, sizeof number, "%.10g", value);
    text += (text.empty() ? "" : " ") + std::string(number);
  }
  return text;
}

void FakeSubOptions::checkStateRange(const char* name, double value) {
  const auto range = state().ranges.find(name);
  // Both limits are accepted. A NaN fails both comparisons and is refused.
  if (value >= range->second.lower && value <= range->second.upper) return;
  std::wstring text = range->second.text;
  const std::pair<const wchar_t*, double> marks[] = {{L"%1", range->second.lower}, {L"%2", range->second.upper}};
  for (const auto& [mark, bound] : marks) {
    // Only the first occurrence of each mark is replaced, and a text without the mark stays as it
    // is. With limits 1 and 40, "%1 to %2" becomes "1 to 40".
    const std::size_t at = text.find(mark);
    const std::string number = argumentsText({bound});
    if (at != std::wstring::npos) text.replace(at, 2, std::wstring(number.begin(), number.end()));
  }
  throw Refusal{static_cast<HRESULT>(0x8004041Bu), text};
}

void FakeSubOptions::checkRange(const char* name, double value, double lower, double upper) {
  // A range from the state replaces `lower` and `upper` completely, even when it is wider.
  if (state().ranges.count(name) != 0) {
    checkStateRange(name, value);
    return;
  }
  if (value >= lower && value <= upper) return;
  throw PAL::AppError(int32_t(0x8004041B), PAL::Message(0xC801001B).arg(lower, -1, 'g').arg(upper, -1, 'g'),
                      __LINE__, kSource);
}

void FakeSubOptions::checkRange(const char* name, long value, long lower, long upper) {
  if (state().ranges.count(name) != 0) {
    checkStateRange(name, static_cast<double>(value));
    return;
  }
  if (value >= lower && value <= upper) return;
  throw PAL::AppError(int32_t(0x8004041B), PAL::Message(0xC801001B).arg(lower).arg(upper), __LINE__, kSource);
}

void FakeSubOptions::checkOrder(double minimum, double maximum) {
  if (minimum <= maximum) return;
  refuse(static_cast<HRESULT>(0x80040419u), 0xC8010019);
}

void FakeSubOptions::checkCount(const char* name, long value, long lower, long upper) {
  // This comes before the range lookup, so -1 gives E_INVALIDARG even where the state has a range
  // for `name`, while 0 below a lower limit of 1 gives 0x8004041B.
  if (value < 0) {
    const auto text = state().refusalTexts.find(E_INVALIDARG);
    if (text != state().refusalTexts.end()) throw Refusal{E_INVALIDARG, text->second};
    _com_issue_error(E_INVALIDARG);
  }
  checkRange(name, value, lower, upper);
}

void FakeSubOptions::refuse(HRESULT code, uint32_t message) {
  const auto text = state().refusalTexts.find(code);
  if (text != state().refusalTexts.end()) throw Refusal{code, text->second};
  throw PAL::AppError(int32_t(code), PAL::Message(message), __LINE__, kSource);
}

void FakeSubOptions::failValue() {
  throw PAL::AppError(int32_t(0x8004041C), PAL::Message(0xC801001C), __LINE__, kSource);
}

void FakeSubOptions::checkAggregation(raxoAggregationMethod_e method, raxoAggregationMethod_e refused) {
  // A range in the state also switches off the test against `refused`.
  if (state().ranges.count("AggregationMethod") != 0) {
    checkStateRange("AggregationMethod", method);
    return;
  }
  if (method < raxoAggregationMethodNone || method > raxoAggregationMethodTimeDomain) failValue();
  if (method != refused) return;
  throw PAL::AppError(int32_t(0x80040810), PAL::Message(0xC8020010), __LINE__, kSource);
}

}  // namespace propstest
