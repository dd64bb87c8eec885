#pragma once
// DataSourceSpec: the COM description of one data file to open (format, path, sample, open
// parameters) over a shared engine specification, with the open error the engine stored there.
// It belongs to at most one DataSourceSpecCollection at a time.

#include "api_object.h"
#include "eng/ds_spec.h"
#include "member_flag.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

class DataSourceSpec final : public ApiObject, public IDataSourceSpec, public IPrivate {
 public:
  DataSourceSpec();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceSpec, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Format(raxoDataSourceFormat_e* pVal) override;
  HRESULT put_Format(raxoDataSourceFormat_e newVal) override;
  HRESULT get_Path(BSTR* pVal) override;
  // A null text is the empty one: the current folder.
  HRESULT put_Path(BSTR newVal) override;
  HRESULT get_Sample(LONG* pVal) override;
  HRESULT put_Sample(LONG newVal) override;
  HRESULT get_Params(IDataSourceParams2** ppiDSParams) override;
  HRESULT GetOpenError() override;
  HRESULT ResetVerifyHash() override;
  HRESULT get_ActivePath(BSTR* pVal) override;
  HRESULT Copy(IDataSourceSpec** ppiDSS) override;
  HRESULT get__Self(void** pVal) override;

  PAL::SmartPtr<raxoeng::DataSourceSpec> engineSpec() const { return m_spec; }
  void attach(const PAL::SmartPtr<raxoeng::DataSourceSpec>& spec, bool readOnly);
  void markMember();
  void unmarkMember();

  // A new object over `spec`, as its IDataSourceSpec (one reference).
  static HRESULT create(const PAL::SmartPtr<raxoeng::DataSourceSpec>& spec, bool readOnly, IDataSourceSpec** object);

 private:
  template <class Body>
  HRESULT run(Body&& body) const {
    return errors().run(IID_IDataSourceSpec, std::forward<Body>(body));
  }
  // Runs a setter: E_ACCESSDENIED on a read-only object.
  template <class Body>
  HRESULT runSetter(Body&& body);

  bool m_readOnly = false;
  MemberFlag m_member;
  PAL::SmartPtr<raxoeng::DataSourceSpec> m_spec;
  com::ComPtr<IDataSourceParams2> m_params;
};

}  // namespace raxoapi
