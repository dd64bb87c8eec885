#pragma once
// TICOptions: the creatable COM object holding how a total-ion chromatogram is drawn (style,
// x units, whether calibration scans are always interpolated). The copies that a TIC hands
// out are read-only (puts give E_ACCESSDENIED); Copy always gives a writable object. The top
// engine object reads the value behind an ITICOptions pointer through IPrivate (value()).

#include "api_object.h"
#include "eng/tic_options.h"

namespace raxoapi {

class TICOptions final : public ApiObject, public ITICOptions, public IPrivate {
 public:
  TICOptions();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(ITICOptions, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Style(raxoTICStyle_e* pVal) override;
  HRESULT put_Style(raxoTICStyle_e newVal) override;
  HRESULT get_XUnits(raxoUnits_e* pVal) override;
  HRESULT put_XUnits(raxoUnits_e newVal) override;
  HRESULT get_AlwaysInterpolateCalibScans(VARIANT_BOOL* pVal) override;
  HRESULT put_AlwaysInterpolateCalibScans(VARIANT_BOOL newVal) override;
  HRESULT Copy(ITICOptions** ppiTO) override;
  HRESULT get__Self(void** pVal) override;

  // Replaces the value and the read-only flag.
  void attach(const raxoeng::TicOptions& value, bool readOnly);
  const raxoeng::TicOptions& value() const { return m_value; }

  // A new object holding `value`, as its ITICOptions (one reference).
  static HRESULT create(const raxoeng::TicOptions& value, bool readOnly, ITICOptions** object);

 private:
  template <class Setter>
  HRESULT change(Setter&& setter);

  raxoeng::TicOptions m_value;
  bool m_readOnly = false;
};

}  // namespace raxoapi
