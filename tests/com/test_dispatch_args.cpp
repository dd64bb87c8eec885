// Calls through IDispatch::Invoke to a member with [out], [in, out], optional and [retval]
// parameters, positionally and by name, with the by-reference rules of Automation.

#include "com_test_support.h"

#include "comtest_idl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "variant_values.h"
#include "limited_child.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using com::ComPtr;
using comtest::ServerTest;
using comtest::i4;
using comtest::r8;
using comtest::reference;
using comtest::text;

// The Automation marker for an argument left out: it keeps the argument's place in a positional
// list while giving no value.
VARIANT missing() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

// What the references of a call point at.
struct Storage {
  // The numbers start at -1, a value no successful row expects, so a check can tell a parameter
  // that was written from one left alone.
  LONG number = -1;
  int16_t shortNumber = -1;
  VARIANT var{};
  VARIANT var2{};
  BSTR bstr = nullptr;
  IDispatch* dispatch = nullptr;
  // Owns whatever the rows put in beforehand and whatever the call wrote through the references.
  // The variants start zeroed, which is VT_EMPTY, so clearing them is valid even when a row never
  // used them.
  ~Storage() {
    VariantClear(&var);
    VariantClear(&var2);
    SysFreeString(bstr);
    if (dispatch != nullptr) dispatch->Release();
  }
};

// Arguments of one call: positional ones in declaration order, then named ones.
struct Call {
  std::vector<VARIANT> positional;
  std::vector<std::pair<const wchar_t*, VARIANT>> named;
};

// One row of the table. `arguments` builds the call on a fresh Storage and may preset its values;
// `check` may be null and otherwise sees the storage and the result after the call.
struct Case {
  const char* title;
  const wchar_t* member;
  std::function<Call(Storage&)> arguments;
  HRESULT expected;
  UINT argErr;  // checked when the call fails on an argument
  std::function<void(const Storage&, const VARIANT&)> check;
};

// Looks up the member and the named parameters by name and invokes the member.
HRESULT invoke(IDispatch* dispatch, const wchar_t* member, Call& call, VARIANT* result, UINT* argErr) {
  // GetIDsOfNames takes the member's name first and its parameters' names after it, and fills the
  // ids in the same order.
  std::vector<LPOLESTR> names{const_cast<LPOLESTR>(member)};
  for (auto& named : call.named) names.push_back(const_cast<LPOLESTR>(named.first));
  std::vector<DISPID> ids(names.size());
  HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data());
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> args;
  for (auto& named : call.named) args.push_back(named.second);
  // DISPPARAMS wants the named arguments first and then the positional ones from last to first.
  // With 12 positional and remainder, quotient, divisor named, the list is remainder, quotient,
  // divisor, 12.
  for (auto it = call.positional.rbegin(); it != call.positional.rend(); ++it) args.push_back(*it);
  // ids[0] is the member itself, so the named parameters' ids start one further on and line up
  // with the first entries of `args`.
  DISPPARAMS params{args.data(), ids.data() + 1, static_cast<UINT>(args.size()), static_cast<UINT>(call.named.size())};
  hr = dispatch->Invoke(ids[0], IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, argErr);
  // The variants were copied bit by bit from `call`, so texts passed by value are freed here and
  // must not be freed again through `call`. Clearing a reference leaves its target alone, which
  // keeps the Storage intact for the checks.
  for (VARIANT& arg : args) VariantClear(&arg);
  return hr;
}

// argErr is an index into the reversed argument list, not a parameter number. For Divide with four
// positional arguments the dividend is 3, the divisor 2, the quotient 1 and the remainder 0.
const Case kCases[] = {
    {"out parameters of their own type and a variant", L"Divide",
     [](Storage& s) { return Call{{i4(7), i4(2), reference(VT_I4, &s.number), reference(VT_VARIANT, &s.var)}, {}}; },
     S_OK, 0,
     [](const Storage& s, const VARIANT& result) {
       // 7 / 2 gives quotient 3 and remainder 1. The returned boolean is false here and true for 8
       // / 2, where nothing remains.
       EXPECT_EQ(s.number, 3);
       EXPECT_EQ(s.var.vt, VT_I4);
       EXPECT_EQ(s.var.lVal, 1);
       EXPECT_EQ(result.vt, VT_BOOL);
       EXPECT_EQ(result.boolVal, VARIANT_FALSE);
     }},
    {"an out variant that held text receives the value's type", L"Divide",
     [](Storage& s) {
       // The variant starts as VT_BSTR, and the quotient must arrive as VT_I4 with the value 4:
       // the old content's type is not a conversion target.
       s.var2 = text(L"old");
       return Call{{i4(8), i4(2), reference(VT_VARIANT, &s.var2), reference(VT_VARIANT, &s.var)}, {}};
     },
     S_OK, 0,
     [](const Storage& s, const VARIANT& result) {
       EXPECT_EQ(s.var2.vt, VT_I4);
       EXPECT_EQ(s.var2.lVal, 4);
       EXPECT_EQ(result.boolVal, VARIANT_TRUE);
     }},
    {"an out parameter passed by value", L"Divide",
     [](Storage& s) { return Call{{i4(7), i4(2), i4(0), reference(VT_VARIANT, &s.var)}, {}}; },
     DISP_E_TYPEMISMATCH, 1, nullptr},
    {"an out parameter of another type", L"Divide",
     [](Storage& s) { return Call{{i4(7), i4(2), reference(VT_I2, &s.shortNumber), reference(VT_VARIANT, &s.var)}, {}}; },
     DISP_E_TYPEMISMATCH, 1, [](const Storage& s, const VARIANT&) { EXPECT_EQ(s.shortNumber, -1); }},
    {"a null reference", L"Divide",
     [](Storage& s) { return Call{{i4(7), i4(2), reference(VT_I4, nullptr), reference(VT_VARIANT, &s.var)}, {}}; },
     E_INVALIDARG, 1, nullptr},
    {"a required out parameter marked missing", L"Divide",
     [](Storage& s) { return Call{{i4(7), i4(2), missing(), reference(VT_VARIANT, &s.var)}, {}}; },
     DISP_E_PARAMNOTOPTIONAL, 1, nullptr},
    {"a required in parameter marked missing", L"Divide",
     [](Storage& s) { return Call{{i4(7), missing(), reference(VT_I4, &s.number), reference(VT_VARIANT, &s.var)}, {}}; },
     DISP_E_PARAMNOTOPTIONAL, 2, [](const Storage& s, const VARIANT&) { EXPECT_EQ(s.number, -1); }},
    {"a failing member leaves the references alone", L"Divide",
     [](Storage& s) {
       // The divisor 0 makes the member itself fail, after the arguments were accepted. Both out
       // parameters hold known values beforehand, -1 and this text, so a write on the failure path
       // would show.
       s.var = text(L"kept");
       return Call{{i4(7), i4(0), reference(VT_I4, &s.number), reference(VT_VARIANT, &s.var)}, {}};
     },
     E_INVALIDARG, 0,
     [](const Storage& s, const VARIANT&) {
       EXPECT_EQ(s.number, -1);
       ASSERT_EQ(s.var.vt, VT_BSTR);
       EXPECT_EQ(com::bstrText(s.var.bstrVal), L"kept");
     }},
    {"all arguments named, in another order", L"Divide",
     [](Storage& s) {
       // Names match without regard to case, and each value follows its name rather than its
       // place: 9 / 4 gives quotient 2 and remainder 1.
       return Call{{}, {{L"REMAINDER", reference(VT_VARIANT, &s.var)}, {L"divisor", i4(4)}, {L"quotient", reference(VT_I4, &s.number)}, {L"dividend", i4(9)}}};
     },
     S_OK, 0,
     [](const Storage& s, const VARIANT& result) {
       EXPECT_EQ(s.number, 2);
       EXPECT_EQ(s.var.lVal, 1);
       EXPECT_EQ(result.boolVal, VARIANT_FALSE);
     }},
    {"positional arguments, then named ones", L"Divide",
     [](Storage& s) { return Call{{i4(12)}, {{L"remainder", reference(VT_VARIANT, &s.var)}, {L"quotient", reference(VT_I4, &s.number)}, {L"divisor", i4(3)}}}; },
     S_OK, 0, [](const Storage& s, const VARIANT&) { EXPECT_EQ(s.number, 4); }},
    {"a named argument that a positional one already gave", L"Divide",
     [](Storage& s) { return Call{{i4(12), i4(3), reference(VT_I4, &s.number)}, {{L"dividend", i4(1)}}}; },
     DISP_E_PARAMNOTFOUND, 0, nullptr},
    {"an in-out text with the optional argument left out", L"Append",
     [](Storage& s) {
       // The member may replace this string through the reference; ~Storage frees the one that is
       // there at the end. Without the repeat count the suffix is added once, so "ab" becomes
       // "abc" and the returned length is 3.
       s.bstr = SysAllocString(L"ab");
       return Call{{reference(VT_BSTR, &s.bstr), text(L"c")}, {}};
     },
     S_OK, 0,
     [](const Storage& s, const VARIANT& result) {
       EXPECT_EQ(com::bstrText(s.bstr), L"abc");
       EXPECT_EQ(result.lVal, 3);
     }},
    {"an in-out variant converted in and given back as text", L"Append",
     [](Storage& s) {
       // The number 12 goes in as the text "12", "c" is added twice, and the variant comes back as
       // VT_BSTR "12cc" with length 4.
       s.var = i4(12);
       return Call{{reference(VT_VARIANT, &s.var), text(L"c"), i4(2)}, {}};
     },
     S_OK, 0,
     [](const Storage& s, const VARIANT& result) {
       ASSERT_EQ(s.var.vt, VT_BSTR);
       EXPECT_EQ(com::bstrText(s.var.bstrVal), L"12cc");
       EXPECT_EQ(result.lVal, 4);
     }},
    {"an in-out text named", L"Append",
     [](Storage& s) { return Call{{}, {{L"suffix", text(L"x")}, {L"times", i4(3)}, {L"text", reference(VT_BSTR, &s.bstr)}}}; },
     S_OK, 0, [](const Storage& s, const VARIANT&) { EXPECT_EQ(com::bstrText(s.bstr), L"xxx"); }},
    {"an in-out variant with the optional out variant left out", L"Scale",
     [](Storage& s) {
       // The text is converted to the double 2.5 and multiplied by 2, and the variant comes back
       // as VT_R8 rather than as text.
       s.var = text(L"2.5");
       return Call{{reference(VT_VARIANT, &s.var), r8(2)}, {}};
     },
     S_OK, 0,
     [](const Storage& s, const VARIANT&) {
       ASSERT_EQ(s.var.vt, VT_R8);
       EXPECT_EQ(s.var.dblVal, 5.0);
     }},
    {"the optional out variant given", L"Scale",
     [](Storage& s) {
       // 3 * 0.5 leaves 1.5 in the first variant; the optional one receives the value from before
       // the call, still typed VT_I4.
       s.var = i4(3);
       return Call{{reference(VT_VARIANT, &s.var), r8(0.5), reference(VT_VARIANT, &s.var2)}, {}};
     },
     S_OK, 0,
     [](const Storage& s, const VARIANT&) {
       EXPECT_EQ(s.var.dblVal, 1.5);
       EXPECT_EQ(s.var2.vt, VT_I4);
       EXPECT_EQ(s.var2.lVal, 3);
     }},
    {"an in-out variant must be by reference", L"Scale",
     [](Storage&) { return Call{{i4(3), r8(0.5)}, {}}; },
     DISP_E_TYPEMISMATCH, 1, nullptr},
    {"an out interface pointer of its own type", L"Self",
     [](Storage& s) { return Call{{reference(VT_DISPATCH, &s.dispatch)}, {}}; },
     S_OK, 0, [](const Storage& s, const VARIANT&) { EXPECT_NE(s.dispatch, nullptr); }},
    {"an out interface pointer into a variant", L"Self",
     [](Storage& s) { return Call{{reference(VT_VARIANT, &s.var)}, {}}; },
     S_OK, 0,
     [](const Storage& s, const VARIANT&) {
       // The variant holds a counted reference to the object, given back when ~Storage clears it.
       EXPECT_EQ(s.var.vt, VT_DISPATCH);
       EXPECT_NE(s.var.pdispVal, nullptr);
     }},
};

TEST_F(ServerTest, InvokeWithOutInOutOptionalAndNamedArguments) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(CoCreateInstance(CLSID_Arguments, nullptr, CLSCTX_ALL, IID_IDispatch, dispatch.putVoid()), S_OK);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title);
    Storage storage;
    Call call = c.arguments(storage);
    VARIANT result;
    VariantInit(&result);
    // The calls have at most four arguments, so 99 is no valid index and an argErr that was not
    // written can't pass as one.
    UINT argErr = 99;
    EXPECT_EQ(invoke(dispatch.get(), c.member, call, &result, &argErr), c.expected);
    // E_INVALIDARG alone doesn't say whether an argument or the member failed. The null reference
    // row has argErr 1 and is compared; the division by zero has 0 and is not.
    if (c.expected == DISP_E_TYPEMISMATCH || c.expected == DISP_E_PARAMNOTFOUND || c.expected == DISP_E_PARAMNOTOPTIONAL ||
        (c.expected == E_INVALIDARG && c.argErr != 0)) {
      EXPECT_EQ(argErr, c.argErr);
    }
    // Must come before the result is cleared and the storage goes out of scope, since it reads
    // strings and pointers that both still own.
    if (c.check) c.check(storage, result);
    VariantClear(&result);
  }
}

// An argument VT_BYREF|VT_VARIANT that refers to itself is refused with DISP_E_BADVARTYPE
// for a typed [in] and an [in, out] parameter, naming its position (a member that converts an
// [in, out] variant itself meets the same refusal); the call runs in a child
// limited to a few seconds of processor time, so following the reference without end fails.
TEST_F(ServerTest, InvokeRefusesAnArgumentThatRefersToItself) {
  struct SelfCase {
    const char* title;
    const wchar_t* member;
    std::function<Call(Storage&, VARIANT&)> arguments;
    HRESULT expected;
    UINT argErr;  // not checked when the member itself refuses the value
  };
  const SelfCase cases[] = {
      {"a typed in parameter", L"Divide",
       [](Storage& s, VARIANT& self) { return Call{{self, i4(2), reference(VT_I4, &s.number), reference(VT_VARIANT, &s.var)}, {}}; },
       DISP_E_BADVARTYPE, 3},
      {"an in-out text", L"Append",
       [](Storage&, VARIANT& self) { return Call{{self, text(L"c")}, {}}; }, DISP_E_BADVARTYPE, 1},
      {"an in-out variant that the member converts to a double", L"Scale",
       [](Storage&, VARIANT& self) { return Call{{self, r8(2)}, {}}; }, DISP_E_TYPEMISMATCH, ~0u},
  };
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(CoCreateInstance(CLSID_Arguments, nullptr, CLSCTX_ALL, IID_IDispatch, dispatch.putVoid()), S_OK);
  for (const SelfCase& c : cases) {
    SCOPED_TRACE(c.title);
    // The lambda's return value becomes the child's exit code: 0 for the expected refusal, 1 for
    // another outcome, 2 when the member's name is not found. A child stopped by the limit has
    // `exited` false.
    const ChildOutcome outcome = runWithCpuLimit(5, [&] {
      Storage storage;
      VARIANT self = reference(VT_VARIANT, nullptr);
      self.pvarVal = &self;
      Call call = c.arguments(storage, self);
      std::vector<VARIANT> args(call.positional.rbegin(), call.positional.rend());
      // The argument list holds a copy of `self`: point the copy at itself.
      for (VARIANT& argument : args)
        if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal == &self) argument.pvarVal = &argument;
      LPOLESTR name = const_cast<LPOLESTR>(c.member);
      DISPID id = 0;
      if (FAILED(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) return 2;
      DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
      VARIANT result;
      VariantInit(&result);
      UINT argErr = 99;
      const HRESULT hr = dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &argErr);
      // Clearing a by-reference variant doesn't follow its pointer, so the loop back to itself
      // does no harm here.
      for (VARIANT& argument : args) VariantClear(&argument);
      VariantClear(&result);
      return hr == c.expected && (c.argErr == ~0u || argErr == c.argErr) ? 0 : 1;
    });
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.code;
    EXPECT_EQ(outcome.code, 0);
  }
}

// Parameter ids are positions counted from 0, so in Divide the divisor is 1 and the remainder 3.
// Unknown names get DISPID_UNKNOWN while known ones in the same call keep their ids; if the member
// is unknown, its parameters are too.
TEST_F(ServerTest, GetIDsOfNamesNamesTheParameters) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(CoCreateInstance(CLSID_Arguments, nullptr, CLSCTX_ALL, IID_IDispatch, dispatch.putVoid()), S_OK);
  struct NamesCase {
    std::vector<const wchar_t*> names;
    HRESULT expected;
    std::vector<DISPID> ids;
  };
  const NamesCase cases[] = {
      {{L"divide", L"DIVISOR", L"remainder"}, S_OK, {1, 1, 3}},
      {{L"Append", L"times", L"pLength"}, DISP_E_UNKNOWNNAME, {2, 2, DISPID_UNKNOWN}},
      {{L"Nope", L"text"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
  };
  for (const NamesCase& c : cases) {
    std::vector<LPOLESTR> names;
    for (const wchar_t* name : c.names) names.push_back(const_cast<LPOLESTR>(name));
    // Prefilled with 42, which no row expects, so an entry the call leaves unwritten fails the
    // comparison.
    std::vector<DISPID> ids(names.size(), 42);
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data()), c.expected);
    EXPECT_EQ(ids, c.ids);
  }
}

}  // namespace
