#pragma once
// ParvexSearchStatus: the COM face of one record of a submitted search (the engine's
// raxoeng::ParvexSearchStatus). A ParvexSearchStatusCollection numbers it; its number
// addresses its summary stream in a project (stream type SearchStatus, that segment).
// A null text given to a setter stores the empty text.

#include "api_object.h"
#include "eng/search_status.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

#include <string>

namespace raxoapi {

class ParvexSearchStatus final : public ApiObject, public IParvexSearchStatus, public IPrivate {
 public:
  ParvexSearchStatus();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IParvexSearchStatus, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_StatusId(LONG* pVal) override;
  HRESULT get_TaskId(BSTR* pVal) override;
  HRESULT put_TaskId(BSTR newVal) override;
  HRESULT get_Title(BSTR* pVal) override;
  HRESULT put_Title(BSTR newVal) override;
  HRESULT get_Server(BSTR* pVal) override;
  HRESULT put_Server(BSTR newVal) override;
  HRESULT get_ResultsFile(BSTR* pVal) override;
  HRESULT put_ResultsFile(BSTR newVal) override;
  HRESULT get_SubmittedAt(BSTR* pVal) override;
  HRESULT put_SubmittedAt(BSTR newVal) override;
  HRESULT get_StatusMsg(BSTR* pVal) override;
  HRESULT put_StatusMsg(BSTR newVal) override;
  HRESULT get_ErrorCode(LONG* pVal) override;
  HRESULT put_ErrorCode(LONG newVal) override;
  HRESULT OpenSummaryStream(LONG lFlags, IRAXOProject* piPrj, IRAXOProjectIOStream** ppiStm) override;
  HRESULT DeleteSummaryStream(IRAXOProject* piPrj) override;
  HRESULT get__Self(void** pVal) override;

  PAL::SmartPtr<raxoeng::ParvexSearchStatus> engineRecord() const { return m_record; }
  // A new object over `record` (shared with a loading collection), as its IParvexSearchStatus.
  static HRESULT create(const PAL::SmartPtr<raxoeng::ParvexSearchStatus>& record, IParvexSearchStatus** object);

 private:
  using Getter = std::wstring (raxoeng::ParvexSearchStatus::*)() const;
  using Setter = void (raxoeng::ParvexSearchStatus::*)(const std::wstring&);
  HRESULT getText(Getter getter, BSTR* pVal) const;
  HRESULT putText(Setter setter, BSTR newVal);
  // This record's segment and the project's IRAXOProject: E_INVALIDARG for a record in no
  // collection, E_NOINTERFACE without IRAXOProject, each with error information.
  HRESULT summaryTarget(IRAXOProject* piPrj, com::ComPtr<IRAXOProject>& project, uint32_t& segment) const;

  PAL::SmartPtr<raxoeng::ParvexSearchStatus> m_record;
};

}  // namespace raxoapi
