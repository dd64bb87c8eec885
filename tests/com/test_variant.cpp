/*
 * Checks variant conversion, copying through references and the length rules of BSTR. Tables list
 * a source, a target type and the expected result, and a loop runs each row and frees what it
 * made. Both sides of a conversion matter: a success gives the target type, and a failure leaves
 * the destination as it was. References to references run in a child process with a processor
 * limit, so an endless chase fails one case and does not hang the run.
 */
#include "variant_values.h"

#include "limited_child.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

using comtest::cy;
using comtest::i4;
using comtest::r4;
using comtest::r8;
using comtest::reference;
using comtest::text;

// Rows are plain copies of their variants. The loops free a row's string through such a copy, so a
// row can be used only once.
struct Case {
  VARIANT source;
  VARTYPE target;
  HRESULT expected;
};

TEST(Variant, ChangeTypeResults) {
  // The numeric rows sit around the limits: 70000 is above 32767, -1 is below 0, 255 is the
  // largest VT_UI1, 1e300 is beyond a float and 3e9 is above 2147483647. Spaces around a number in
  // text are accepted.
  const Case cases[] = {
      {text(L"7"), VT_I4, S_OK},
      {text(L" 12 "), VT_I2, S_OK},
      {text(L"x"), VT_I4, DISP_E_TYPEMISMATCH},
      {text(L""), VT_R8, DISP_E_TYPEMISMATCH},
      {i4(70000), VT_I2, DISP_E_OVERFLOW},
      {i4(-1), VT_UI1, DISP_E_OVERFLOW},
      {i4(255), VT_UI1, S_OK},
      {r8(1e300), VT_R4, DISP_E_OVERFLOW},
      {r8(3e9), VT_I4, DISP_E_OVERFLOW},
      {text(L"true"), VT_BOOL, S_OK},
      {i4(5), VT_BSTR, S_OK},
  };
  for (const Case& c : cases) {
    VARIANT source = c.source;
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &source, 0, c.target), c.expected) << "target " << c.target;
    if (SUCCEEDED(c.expected)) {
      EXPECT_EQ(out.vt, c.target);
    }
    VariantClear(&out);
    VariantClear(&source);
  }
}

TEST(Variant, ChangeTypeRefusesWhatDoesNotFitTheIntegerCurrencyOrDateTarget) {
  // NaN needs a check of its own: it compares false with both limits, so a test for "below the
  // least or above the greatest" lets it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const float nanF = std::numeric_limits<float>::quiet_NaN();
  const float infF = std::numeric_limits<float>::infinity();
  // VT_I8 ends near 9.22e18, so 9.3e18 fails and -9.2e18 fits. Currency is a 64-bit count of
  // ten-thousandths, which ends near 922337203685477.58, so 1e15 fails. Dates run from day -657434
  // up to the end of day 2958465: 2958465.5 is noon of the last day, and 2958466.0 is one step too
  // far.
  const Case cases[] = {
      {r8(nan), VT_I4, DISP_E_OVERFLOW},        {r8(inf), VT_I2, DISP_E_OVERFLOW},
      {r8(-inf), VT_I8, DISP_E_OVERFLOW},       {r8(nan), VT_UI8, DISP_E_OVERFLOW},
      {r4(nanF), VT_UI1, DISP_E_OVERFLOW},      {r4(infF), VT_I4, DISP_E_OVERFLOW},
      {r8(9.3e18), VT_I8, DISP_E_OVERFLOW},     {r8(-1.0), VT_UI8, DISP_E_OVERFLOW},
      {r8(2147483647.0), VT_I4, S_OK},          {r8(-9.2e18), VT_I8, S_OK},
      {r8(nan), VT_CY, DISP_E_OVERFLOW},        {r4(infF), VT_CY, DISP_E_OVERFLOW},
      {r8(1e15), VT_CY, DISP_E_OVERFLOW},       {r8(-922337203685477.0), VT_CY, S_OK},
      {r8(nan), VT_DATE, DISP_E_OVERFLOW},      {r8(-inf), VT_DATE, DISP_E_OVERFLOW},
      {r8(2958466.0), VT_DATE, DISP_E_OVERFLOW}, {r8(-657435.0), VT_DATE, DISP_E_OVERFLOW},
      {r8(2958465.5), VT_DATE, S_OK},           {r8(-657434.0), VT_DATE, S_OK},
      {text(L"1e20"), VT_DATE, DISP_E_OVERFLOW}, {cy(INT64_MAX), VT_I4, DISP_E_OVERFLOW},
  };
  for (const Case& c : cases) {
    VARIANT source = c.source;
    // Filled beforehand, so a conversion that cleared its destination before failing would be
    // noticed.
    VARIANT out = i4(99);
    EXPECT_EQ(VariantChangeType(&out, &source, 0, c.target), c.expected)
        << "from " << source.vt << " to " << c.target;
    if (FAILED(c.expected)) {
      EXPECT_EQ(out.vt, VT_I4);  // the destination is unchanged
    } else {
      EXPECT_EQ(out.vt, c.target);
    }
    VariantClear(&out);
    VariantClear(&source);
  }
}

TEST(Variant, ChangeTypeValues) {
  VARIANT source = text(L"7");
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 7);
  VariantClear(&source);

  source = r8(2.5);
  ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 2);  // half to even
  // Both halves are needed: 2.5 to 2 rules out rounding halves up, and 3.5 to 4 rules out cutting
  // off the fraction.
  source = r8(3.5);
  ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 4);

  source = r8(0.1);
  ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_BSTR), S_OK);
  // The text is the short form, not the longer digits of the nearest binary value.
  EXPECT_EQ(com::bstrText(out.bstrVal), L"0.1");
  VariantClear(&out);

  source = i4(-3);
  ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_BOOL), S_OK);
  // True is stored as VARIANT_TRUE, which is -1, and not as the source's -3.
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);

  // In place: the source becomes the result.
  VARIANT inPlace = text(L"42");
  // Source and destination are one variant, so the text must be read before it is freed and
  // replaced by the number.
  ASSERT_EQ(VariantChangeType(&inPlace, &inPlace, 0, VT_R8), S_OK);
  EXPECT_EQ(inPlace.vt, VT_R8);
  EXPECT_EQ(inPlace.dblVal, 42.0);

  // A failed conversion leaves the destination as it was.
  VARIANT keep = i4(9);
  VARIANT bad = text(L"nine");
  EXPECT_EQ(VariantChangeType(&keep, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(keep.lVal, 9);
  VariantClear(&bad);
}

TEST(Variant, ByRefSourceAndCopyInd) {
  int32_t target = 11;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &target;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 11.0);
  // Copies what the reference points at: the result is a plain VT_I4 with its own 11, no longer
  // tied to `target`.
  ASSERT_EQ(VariantCopyInd(&out, &ref), S_OK);
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(out.lVal, 11);
}

TEST(Bstr, NullIsEmptyAndLengthIsKept) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(com::bstrText(nullptr), L"");
  SysFreeString(nullptr);
  // The zero in the middle would end an ordinary string after one character. The length is
  // therefore passed as 3 and must be kept; text[3] is the terminator behind it, which is not
  // counted.
  const wchar_t withNul[] = {L'a', 0, L'b'};
  BSTR text = SysAllocStringLen(withNul, 3);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(text[3], 0);
  EXPECT_EQ(com::bstrText(text), std::wstring(withNul, 3));
  SysFreeString(text);
}

}  // namespace

// A VT_BYREF|VT_VARIANT is followed one level only: a reference to a by-reference variant (the
// variant itself, or another reference) is refused. Each call runs in a child limited to a few
// seconds of processor time, so a call that follows references without end fails the test.
TEST(Variant, ReferenceToAReferenceIsRefusedNotFollowed) {
  struct ReferenceCase {
    const char* title;
    std::function<HRESULT(VARIANT&, VARIANT&)> call;  // (reference argument, destination)
    HRESULT expected;
  };
  // SelfReferring points at itself, TwoLevels goes through `inner` to the value, and OneLevel
  // points straight at the value and is the only shape that may succeed.
  enum Shape { SelfReferring, TwoLevels, OneLevel };
  const ReferenceCase calls[] = {
      {"VariantChangeType", [](VARIANT& ref, VARIANT& out) { return VariantChangeType(&out, &ref, 0, VT_I4); }, S_OK},
      {"VariantChangeTypeEx",
       [](VARIANT& ref, VARIANT& out) { return VariantChangeTypeEx(&out, &ref, 0, 0, VT_BSTR); }, S_OK},
      {"VariantCopyInd", [](VARIANT& ref, VARIANT& out) { return VariantCopyInd(&out, &ref); }, S_OK},
  };
  for (const ReferenceCase& c : calls) {
    for (const Shape shape : {SelfReferring, TwoLevels, OneLevel}) {
      SCOPED_TRACE(std::string(c.title) + " shape " + std::to_string(shape));
      const HRESULT expected = shape == OneLevel ? c.expected : DISP_E_BADVARTYPE;
      const ChildOutcome outcome = runWithCpuLimit(5, [&] {
        VARIANT value = i4(7);
        VARIANT inner = reference(VT_VARIANT, &value);
        VARIANT ref = reference(VT_VARIANT, &value);
        ref.pvarVal = shape == SelfReferring ? &ref : shape == TwoLevels ? &inner : &value;
        VARIANT out;
        VariantInit(&out);
        const HRESULT hr = c.call(ref, out);
        // Ties the destination to the result: still empty after a refusal, filled after a success.
        const bool copied = FAILED(hr) ? out.vt == VT_EMPTY : out.vt != VT_EMPTY;
        VariantClear(&out);
        return hr == expected && copied ? 0 : 1;
      });
      // False when a signal ended the child, as happens when it uses up its processor time or its
      // stack.
      EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.code;
      EXPECT_EQ(outcome.code, 0);
    }
  }
}
