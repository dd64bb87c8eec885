#pragma once
// ScanLabel: the COM view of the maker's label of one scan. It holds a copy of the label, so
// it outlives its scan. Made by the server only.

#include "api_object.h"
#include "eng/scan_label.h"

namespace raxoapi {

class ScanLabel final : public ApiObject, public IScanLabel2 {
 public:
  ScanLabel();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IScanLabel2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Period(LONG* pVal) override;
  HRESULT get_Cycle(LONG* pVal) override;
  HRESULT get_Experiment(LONG* pVal) override;
  HRESULT get_Function(LONG* pVal) override;
  HRESULT get_Index(LONG* pVal) override;
  HRESULT get_Event(LONG* pVal) override;
  HRESULT get_Segment(LONG* pVal) override;
  HRESULT get_Well(BSTR* pVal) override;

  // A new object holding a copy of `label`, as its IScanLabel (one reference).
  static HRESULT create(const raxoeng::ScanLabel& label, IScanLabel** object);

 private:
  // A member of the label that the label's kind must carry (the engine getter checks it).
  HRESULT value(int32_t (raxoeng::ScanLabel::*getter)() const, LONG* pVal) const;

  raxoeng::ScanLabel m_label;
};

}  // namespace raxoapi
