#pragma once
// ProcessingOptions: the creatable COM object that owns one set of the engine's processing
// options. Its four sub-objects (MS, MSMS, PeakSelection, TimeDomain) are new live views of the
// same engine options at every call, so a value put through one is read through any other and
// saved with the object; a view keeps the options alive after the object is released.
//
// Read-only objects (made by assignOptions with readOnly true) refuse LoadFromFile,
// LoadFromStream and every change through views made afterwards with E_ACCESSDENIED; reading,
// FormatAsText, saving and Copy (always writable) still work.
//
// SaveToFile writes a temporary file beside the target and renames it over the target only
// when the whole document was written, so a failed save leaves an existing file as it was.
// The XML schemas are read from the "schemas" folder of the type library's help directory.

#include "api_object.h"
#include "eng/proc_opts.h"
#include "pal/file_path.h"
#include "pal/smart_ptr.h"

namespace raxoapi {

class ProcessingOptions final : public ApiObject, public IProcessingOptions2, public IPrivate {
 public:
  ProcessingOptions();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IProcessingOptions2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_MS(IMSProcessingOptions** ppiMS) override;
  HRESULT get_MSMS(IMSMSProcessingOptions** ppiMSMS) override;
  HRESULT get_PeakSelection(IPeakSelectionOptions** ppiPS) override;
  HRESULT FormatAsText(VARIANT* pRV) override;
  HRESULT get_TimeDomain(ITimeDomainOptions** ppiTD) override;
  HRESULT LoadFromFile(BSTR sPath) override;
  HRESULT SaveToFile(BSTR sPath) override;
  HRESULT LoadFromStream(IUnknown* piStm, VARIANT viMon) override;
  HRESULT SaveToStream(IUnknown* piStm, VARIANT viMon) override;
  HRESULT Copy(IProcessingOptions2** ppiPO) override;
  HRESULT get__Self(void** pVal) override;

  // Copies every block of `source` (the refine flag included) into this object's options and
  // sets the read-only flag.
  void assignOptions(const raxoeng::ProcOpts& source, bool readOnly);
  raxoeng::ProcOpts copyOptions() const { return *m_options; }

 private:
  template <class View, class Interface>
  HRESULT makeView(Interface** out);
  void load(IUnknown* stream, const VARIANT* viMon);
  void save(IUnknown* stream, const VARIANT* viMon) const;

  PAL::SmartPtr<raxoeng::ProcOpts> m_options;
  bool m_readOnly = false;
};

}  // namespace raxoapi
