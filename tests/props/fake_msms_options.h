#pragma once
// FakeMSMSOptions: IMSMSProcessingOptions and IMSMSProcessingOptions2 of the fake options
// object (MS/MS scans): the level's six options (sum aggregation refused), the charge sources
// with the engine's checks of the VARIANT handed in, the default precursor charges and the
// precursor selection flags.

#include "fake_level_options.h"

namespace propstest {

class FakeMSMSOptions final : public FakeLevelOptions<IMSMSProcessingOptions2> {
 public:
  explicit FakeMSMSOptions(std::shared_ptr<FakeOptionsState> state);

  void* findInterface(REFIID iid) override;

  HRESULT get_PrecursorChargeSources(VARIANT* p) override;
  HRESULT put_PrecursorChargeSources(VARIANT v) override;
  HRESULT get_PrecursorDefaultCharges(VARIANT* p) override;
  HRESULT put_PrecursorDefaultCharges(VARIANT v) override;
  HRESULT get_PrecursorMZTolerance(double* p) override {
    return read("PrecursorMZTolerance", p, state().precursorMzTolerance);
  }
  HRESULT put_PrecursorMZTolerance(double v) override;
  HRESULT get_IgnoreSingleChargedPrecursor(VARIANT_BOOL* p) override {
    return readFlag("IgnoreSingleChargedPrecursor", p, state().ignoreSingly);
  }
  HRESULT put_IgnoreSingleChargedPrecursor(VARIANT_BOOL v) override;
  HRESULT get_RedeterminePrecursorMZ(VARIANT_BOOL* p) override {
    return readFlag("RedeterminePrecursorMZ", p, state().redetermineMz);
  }
  HRESULT put_RedeterminePrecursorMZ(VARIANT_BOOL v) override;
  HRESULT get_UsePrecursorAsMaxCharge(VARIANT_BOOL* p) override {
    return readFlag("UsePrecursorAsMaxCharge", p, state().usePrecursorAsMaxCharge);
  }
  HRESULT put_UsePrecursorAsMaxCharge(VARIANT_BOOL v) override;

  HRESULT get_PrecursorDefChgRangeComplete(VARIANT_BOOL* p) override;
  HRESULT get_MinPrecursorDefaultCharge(SHORT* p) override;
  HRESULT get_MaxPrecursorDefaultCharge(SHORT* p) override;
  HRESULT SetPrecursorDefaultChargeRange(SHORT sMin, SHORT sMax) override;

 private:
  // The charge sources of `value` as the engine reads them; throws _com_error or PAL::AppError.
  static std::vector<LONG> chargeSourcesOf(const VARIANT& value);
};

}  // namespace propstest
