#pragma once
// ScanType: the COM value object naming a scan's class, MS level and ion polarity. Clients make
// writable ones; engine objects hand out read-only ones (Set gives E_ACCESSDENIED). An object
// belongs to at most one ScanTypeCollection at a time.

#include "api_object.h"
#include "ds/types.h"
#include "member_flag.h"

namespace raxoapi {

class ScanType final : public ApiObject, public IScanType, public IPrivate {
 public:
  ScanType();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IScanType, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Class(raxoScanClass_e* pVal) override;
  HRESULT get_MSLevel(SHORT* pVal) override;
  HRESULT get_IonPolarity(raxoIonPolarity_e* pVal) override;
  HRESULT Set(raxoScanClass_e eClass, SHORT sMSLevel, raxoIonPolarity_e ePolarity) override;
  HRESULT EqualTo(IScanType* piST, VARIANT_BOOL* pRV) override;
  HRESULT Copy(IScanType** ppiST) override;
  HRESULT get__Self(void** pVal) override;

  // Replaces the value and the read-only flag without any check.
  void attach(const raxoeng::ScanType& value, bool readOnly);
  raxoeng::ScanType value() const { return m_value; }
  // AppError 0x80040438 when already a member of a collection.
  void markMember();
  // AssertFailure "Not a member of a collection" when not a member.
  void unmarkMember();

  // A new writable object with `value`, as its IScanType (one reference).
  static HRESULT create(const raxoeng::ScanType& value, bool readOnly, IScanType** object);

 private:
  bool m_readOnly = false;
  MemberFlag m_member;
  raxoeng::ScanType m_value;
};

}  // namespace raxoapi
