#pragma once
// ProcOptsSheet: one call that shows the four processing-options pages (MS, MS/MS, time
// domain, peak picking, in that order) in a modal property frame over the caller's options
// object. The pages write the confirmed values into that object themselves.
//
// ShowStdModalDialog gives S_OK when the user closed the frame with OK or Cancel; a frame that
// could not be shown gives its failing HRESULT with error information for IProcOptsSheet, and
// so does a module without a desktop (raxoprops::setDesktop): E_FAIL.

#include "atl_utils/property_frame.h"
#include "platform/com/object_base.h"
#include "platform/com/object_error_info.h"
#include "platform/com/type_library.h"
#include "raxoprops_idl.h"

namespace raxoprops {

class ProcOptsSheet final : public com::ObjectBase,
                            public IProcOptsSheet,
                            public ISpecifyPropertyPages,
                            public IProvideClassInfo,
                            public ISupportErrorInfo {
 public:
  ProcOptsSheet();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IProcOptsSheet, raxopropsTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT ShowStdModalDialog(BSTR sCaption, IUnknown* pProcOpts) override;
  HRESULT GetPages(CAUUID* pages) override;
  HRESULT GetClassInfo(ITypeInfo** info) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

 private:
  HRESULT showFrame(const std::wstring& caption, IUnknown* options, const CAUUID& pages);

  com::ObjectErrorInfo m_errors;
};

}  // namespace raxoprops
