/*
 * Checks the SAFEARRAY calls by their return codes and by the memory they expose: element access,
 * bounds, locking, resizing, copying and refused creation. Each test builds its own array and
 * works on that alone, so the tests share no state. Put and Get copy elements, which leaves the
 * test to free what it passed in and what it got back. The self-holding case runs in a child
 * process and reports through the exit code, since the failure it looks for would end the process.
 */
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

#include "limited_child.h"

#include <gtest/gtest.h>

namespace {

SAFEARRAY* make3x2() {
  // Each bound is {element count, lower bound}: indices 0..2 in the first dimension and 0..1 in
  // the second, six doubles in all. The caller destroys the array.
  const SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
  return SafeArrayCreate(VT_R8, 2, bounds);
}

TEST(SafeArray, TwoDimensionalElementsReadBackAndBoundsAreChecked) {
  SAFEARRAY* array = make3x2();
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(SafeArrayGetDim(array), 2u);
  const LONG at20[2] = {2, 0};
  const LONG at31[2] = {1, 1};
  double value = 2.5;
  ASSERT_EQ(SafeArrayPutElement(array, at20, &value), S_OK);
  // Reusing the variable shows that the put copied the number: element (2,0) must still read 2.5
  // below.
  value = 7.0;
  ASSERT_EQ(SafeArrayPutElement(array, at31, &value), S_OK);
  double out = 0;
  ASSERT_EQ(SafeArrayGetElement(array, at20, &out), S_OK);
  EXPECT_EQ(out, 2.5);
  // The first dimension varies fastest: (1,1) is element 1 + 1*3.
  double* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)), S_OK);
  // Element (2,0) is at 2 + 0*3 = 2.
  EXPECT_EQ(data[2], 2.5);
  EXPECT_EQ(data[4], 7.0);
  // Ends the lock that SafeArrayAccessData took; while it lasts, SafeArrayDestroy refuses the
  // array.
  ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);

  // One past the end of each dimension, then one below the first dimension's lower bound.
  const LONG outside[][2] = {{3, 0}, {0, 2}, {-1, 0}};
  for (const auto& index : outside) EXPECT_EQ(SafeArrayGetElement(array, index, &out), DISP_E_BADINDEX);
  LONG bound = 0;
  // Dimensions are numbered from 1 and the upper bound is inclusive: 0 + 3 - 1 = 2, then 0 + 2 - 1
  // = 1. There is no dimension 3.
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &bound), S_OK);
  EXPECT_EQ(bound, 2);
  EXPECT_EQ(SafeArrayGetUBound(array, 2, &bound), S_OK);
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(SafeArrayGetLBound(array, 3, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, LockedArrayRefusesRedimAndDestroyAndStaysUnchanged) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 4);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(SafeArrayLock(array), S_OK);
  const SAFEARRAYBOUND bigger{10, 0};
  EXPECT_EQ(SafeArrayRedim(array, &bigger), DISP_E_ARRAYISLOCKED);
  // The refusal must come before any change to the bounds, so the count is still 4.
  EXPECT_EQ(array->rgsabound[0].cElements, 4u);
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(array), S_OK);
  // Only one lock was taken, so a second unlock has nothing to undo and must be reported.
  EXPECT_EQ(SafeArrayUnlock(array), E_UNEXPECTED);
  ASSERT_EQ(SafeArrayRedim(array, &bigger), S_OK);
  LONG upper = 0;
  SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(upper, 9);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, RedimKeepsLeadingElementsAndFreesDroppedStrings) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, 3);
  ASSERT_NE(array, nullptr);
  // The lower bound is 1, so `i` serves as the index as it is. The texts are "b", "c" and "d" at
  // 1, 2 and 3.
  for (LONG i = 1; i <= 3; ++i) {
    BSTR text = com::allocBstr(std::wstring(1, static_cast<wchar_t>(L'a' + i)));
    // A BSTR element is passed as the string itself, not as the address of the variable holding
    // it, unlike the doubles above.
    ASSERT_EQ(SafeArrayPutElement(array, &i, text), S_OK);
    SysFreeString(text);  // Put copied it
  }
  // Two elements from index 1: "b" and "c" stay, and "d" at index 3 is dropped.
  const SAFEARRAYBOUND smaller{2, 1};
  ASSERT_EQ(SafeArrayRedim(array, &smaller), S_OK);
  LONG index = 2;
  BSTR out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(array, &index, &out), S_OK);
  EXPECT_EQ(com::bstrText(out), L"c");
  SysFreeString(out);
  index = 3;
  EXPECT_EQ(SafeArrayGetElement(array, &index, &out), DISP_E_BADINDEX);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
  EXPECT_EQ(vt, VT_BSTR);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, VariantArrayCopyIsDeep) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = com::allocBstr(L"text");
  LONG index = 1;
  ASSERT_EQ(SafeArrayPutElement(array, &index, &v), S_OK);
  VariantClear(&v);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
  // The original goes first, so a copy that merely shared its string would now point at freed
  // memory.
  ASSERT_EQ(SafeArrayDestroy(array), S_OK);
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(SafeArrayGetElement(copy, &index, &out), S_OK);
  EXPECT_EQ(out.vt, VT_BSTR);
  EXPECT_EQ(com::bstrText(out.bstrVal), L"text");
  VariantClear(&out);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

TEST(SafeArray, RefusedCreations) {
  const SAFEARRAYBOUND bound{1, 0};
  EXPECT_EQ(SafeArrayCreate(VT_R8, 0, &bound), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &bound), nullptr);
  // The element count, just under 2^64, still fits in 64 bits, but times 8 bytes it does not. A
  // wrapped size would give a block far too small for the bounds.
  const SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

// An array of variants whose element holds the array itself, directly or one array further
// down: copying it is refused, freeing it ends, shrinking it keeps the array alive. Run in a
// child, as following the cycle overflows the stack.
TEST(SafeArray, AnArrayThatHoldsItselfIsRefusedByCopiesAndFreedOnce) {
  // Direct: outer[1] holds outer. ThroughAnother: outer[1] holds inner and inner[0] holds outer.
  // Shrunk: as Direct, then cut down to lose the element that closes the cycle.
  enum Shape { Direct, ThroughAnother, Shrunk };
  for (const Shape shape : {Direct, ThroughAnother, Shrunk}) {
    SCOPED_TRACE(shape);
    // The child returns 0 when all went as expected, 1 for a wrong result and 2 when the arrays
    // could not be made.
    const ChildOutcome outcome = runWithCpuLimit(5, [shape] {
      SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 0, 2);
      SAFEARRAY* inner = SafeArrayCreateVector(VT_VARIANT, 0, 1);
      if (outer == nullptr || inner == nullptr) return 2;
      // Elements are set in place: PutElement would copy, and the copy would meet the cycle.
      VARIANT* outerData = nullptr;
      VARIANT* innerData = nullptr;
      SafeArrayAccessData(outer, reinterpret_cast<void**>(&outerData));
      SafeArrayAccessData(inner, reinterpret_cast<void**>(&innerData));
      outerData[1].vt = VT_ARRAY | VT_VARIANT;
      if (shape == ThroughAnother) {
        outerData[1].parray = inner;
        innerData[0].vt = VT_ARRAY | VT_VARIANT;
        innerData[0].parray = outer;
      } else {
        outerData[1].parray = outer;
        SafeArrayDestroy(inner);
      }
      // The access lock on `outer` has to end here, as a locked array can be neither resized nor
      // destroyed.
      SafeArrayUnaccessData(outer);
      if (shape == ThroughAnother) SafeArrayUnaccessData(inner);
      VARIANT holder;
      VariantInit(&holder);
      holder.vt = VT_ARRAY | VT_VARIANT;
      holder.parray = outer;
      VARIANT copy;
      VariantInit(&copy);
      // A refused copy must also leave its destination empty, with no half-made array in it.
      if (VariantCopy(&copy, &holder) != DISP_E_BADVARTYPE || copy.vt != VT_EMPTY) return 1;
      SAFEARRAY* copied = nullptr;
      if (SafeArrayCopy(outer, &copied) != DISP_E_BADVARTYPE || copied != nullptr) return 1;
      if (shape == Shrunk) {
        // Keeps element 0 and drops element 1, which holds `outer` itself. Clearing that element
        // must not free the array being resized, so the bound is read afterwards: 0 + 1 - 1 = 0.
        const SAFEARRAYBOUND one{1, 0};
        if (SafeArrayRedim(outer, &one) != S_OK) return 1;
        LONG upper = -1;
        if (SafeArrayGetUBound(outer, 1, &upper) != S_OK || upper != 0) return 1;
      }
      // `holder` owns `outer`, so clearing it frees the array, and that has to end even while the
      // cycle is in place.
      return VariantClear(&holder) == S_OK ? 0 : 1;
    });
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.code;
    EXPECT_EQ(outcome.code, 0);
  }
}

}  // namespace
