#pragma once
// Peak: one peak of an engine peak collection, designated by its position; every property
// reads or writes that entry, so a value written through one Peak is seen by every Peak, list
// and export over the same collection. A Peak made by a client owns a private collection of
// one peak (m/z 0, charge unassigned, selector -1) and is free; Add of IPeakCollection binds
// it to a list's collection. A bound peak whose selector is not -1 (one the engine picked) is
// read-only: its setters give E_ACCESSDENIED, except Ignore, which stays writable.

#include "api_object.h"
#include "eng/peak_colln.h"
#include "pal/smart_ptr.h"

namespace raxoapi {

class Peak final : public ApiObject, public IPeak3, public IPrivate {
 public:
  Peak();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeak3, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_MZRatio(double* pVal) override;
  HRESULT put_MZRatio(double newVal) override;
  HRESULT get_Charge(SHORT* pVal) override;
  HRESULT put_Charge(SHORT newVal) override;
  HRESULT get_Mr(double* pVal) override;
  HRESULT get_Area(double* pVal) override;
  HRESULT put_Area(double newVal) override;
  HRESULT get_Width(double* pVal) override;
  HRESULT put_Width(double newVal) override;
  HRESULT get_Rho(double* pVal) override;
  HRESULT put_Rho(double newVal) override;
  HRESULT get_SNRatio(double* pVal) override;
  HRESULT put_SNRatio(double newVal) override;
  HRESULT get_Rank(LONG* pVal) override;
  HRESULT put_Rank(LONG newVal) override;
  HRESULT get_Selector(raxoPeakSelector_e* pVal) override;
  HRESULT get_Ignore(VARIANT_BOOL* pVal) override;
  HRESULT put_Ignore(VARIANT_BOOL newVal) override;
  HRESULT get_MHPlus(double* pVal) override;
  HRESULT Copy(IPeak2** ppiPeak) override;
  HRESULT get_FitTrace(IXYTrace** ppiXY) override;
  HRESULT get__Self(void** pVal) override;

  // Binds the peak to entry `position` of a list's collection; read-only when that entry's
  // selector is not -1.
  void attach(const PAL::SmartPtr<raxoeng::PeakColln>& collection, size_t position);
  // Appends a copy of this free peak to `collection` and binds it to the new entry (the
  // private collection is released); a bound peak gives AppError 0x80040438.
  void appendTo(const PAL::SmartPtr<raxoeng::PeakColln>& collection);

 private:
  // The designated entry; a position outside the collection gives E_UNEXPECTED.
  raxoeng::Peak& record() const;
  template <class T, class Getter>
  HRESULT read(T* out, Getter&& getter) const;
  // Runs `change` on the entry unless the peak is read-only (E_ACCESSDENIED).
  template <class Change>
  HRESULT write(Change&& change);

  PAL::SmartPtr<raxoeng::PeakColln> m_collection;
  size_t m_position = 0;
  bool m_inCollection = false;
  bool m_readOnly = false;
};

}  // namespace raxoapi
