#pragma once
// Arguments: a creatable test object whose dual interface has [out], [in, out], optional and
// [retval] parameters, for the dispatch tests.

#include "comtest_idl.h"
#include "platform/com/object_base.h"
#include "platform/com/type_library.h"

class Arguments final : public com::ObjectBase, public IArgs {
 public:
  Arguments();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IArgs, comtestTypeLib)

  void* findInterface(REFIID iid) override;

  // quotient and remainder of dividend / divisor; *pExact tells whether the remainder is 0.
  // A divisor 0 fails with E_INVALIDARG.
  HRESULT Divide(LONG dividend, LONG divisor, LONG* quotient, VARIANT* remainder, VARIANT_BOOL* pExact) override;
  // Appends suffix to text `times` times (once when left out); *pLength is the new length.
  HRESULT Append(BSTR* text, BSTR suffix, VARIANT times, LONG* pLength) override;
  // value *= factor (value converted to a double); previous receives the old value.
  HRESULT Scale(VARIANT* value, double factor, VARIANT* previous) override;
  // This object's own interface, with a reference for the caller.
  HRESULT Self(IArgs** self) override;
};
