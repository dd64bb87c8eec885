/*
 * Checks how a VARIANT argument is turned into an object pointer, and in the last test how a
 * pointer is stored in the global interface table and fetched back. The conversion throws on
 * failure, so an adapter turns that into a result code and the cases can run as a table of inputs,
 * two flags and outcomes.
 */
#include "object_argument.h"

#include "platform/com/com_error.h"
#include "platform/com/global_interface_table.h"

#include <gtest/gtest.h>

namespace {

// The tests need just some living object whose address can be compared. This one is a shared
// instance, so the tests do not release it.
IUnknown* someObject() { return com::GlobalInterfaceTable::instance(); }

// When the conversion throws, out keeps the value it had.
HRESULT convert(const VARIANT& v, bool missingAllowed, bool nullAllowed, IUnknown** out) {
  try {
    *out = raxoapi::objectArgument(v, missingAllowed, nullAllowed);
    return S_OK;
  } catch (const _com_error& error) {
    return error.Error();
  }
}

TEST(ObjectArgument, TheRuleInOrder) {
  IUnknown* object = someObject();
  IUnknown* nullObject = nullptr;
  VARIANT missing{};
  // Automation passes an optional argument that was left out in this form.
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  VARIANT direct{};
  direct.vt = VT_DISPATCH;
  direct.punkVal = object;
  VARIANT byRefUnknown{};
  byRefUnknown.vt = VT_BYREF | VT_UNKNOWN;
  byRefUnknown.ppunkVal = &object;
  // Here the reference itself is null, which no flag excuses; byRefNull below is a good reference
  // to a null object and depends on nullAllowed.
  VARIANT nullRef{};
  nullRef.vt = VT_BYREF | VT_UNKNOWN;
  VARIANT nested{};
  nested.vt = VT_BYREF | VT_VARIANT;
  nested.pvarVal = &direct;
  VARIANT nullVariantRef{};
  nullVariantRef.vt = VT_BYREF | VT_VARIANT;
  VARIANT nullUnknown{};
  nullUnknown.vt = VT_UNKNOWN;
  VARIANT byRefNull{};
  byRefNull.vt = VT_BYREF | VT_DISPATCH;
  byRefNull.ppunkVal = &nullObject;
  VARIANT number{};
  number.vt = VT_I4;
  VARIANT empty{};

  const struct {
    const VARIANT* value;
    bool missingAllowed;
    bool nullAllowed;
    HRESULT expected;
    IUnknown* result;
  } cases[] = {
      {&missing, true, false, S_OK, nullptr},     {&missing, false, true, E_INVALIDARG, nullptr},
      {&direct, false, false, S_OK, object},      {&byRefUnknown, false, false, S_OK, object},
      {&nullRef, true, true, E_INVALIDARG, nullptr}, {&nested, false, false, S_OK, object},
      {&nullVariantRef, true, true, E_INVALIDARG, nullptr}, {&nullUnknown, false, true, S_OK, nullptr},
      {&nullUnknown, true, false, E_INVALIDARG, nullptr}, {&byRefNull, false, true, S_OK, nullptr},
      {&number, true, true, E_INVALIDARG, nullptr}, {&empty, true, true, E_INVALIDARG, nullptr},
  };
  int row = 0;
  for (const auto& c : cases) {
    // No case yields this address, so an expected null result must really have been written.
    IUnknown* out = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(convert(*c.value, c.missingAllowed, c.nullAllowed, &out), c.expected) << "row " << row;
    if (c.expected == S_OK) {
      EXPECT_EQ(out, c.result) << "row " << row;
    }
    ++row;
  }
}

}  // namespace

#include "com_global_interface_table.h"
#include "ds/global_interface_ptr.h"

namespace {

TEST(ComGlobalInterfaceTable, PluginPointerRoundTrip) {
  raxoeng::GlobalInterfacePtr pointer(IID_IGlobalInterfaceTable, &raxoapi::comGlobalInterfaceTable);
  ASSERT_EQ(pointer.attach(someObject()), S_OK);
  // The cookie is nonzero while the pointer is registered, and revoke sets it back to zero.
  EXPECT_NE(pointer.cookie(), 0u);
  void* fetched = nullptr;
  ASSERT_EQ(pointer.copyTo(&fetched), S_OK);
  EXPECT_EQ(fetched, static_cast<void*>(someObject()));
  EXPECT_EQ(pointer.revoke(), S_OK);
  EXPECT_EQ(pointer.cookie(), 0u);
}

}  // namespace
