#pragma once
// MSMSProcOptsPage: edits the options of MS/MS scans (un-centroiding, re-gridding,
// aggregation, peaks and fragment charge, the ordered sources of a precursor's charge, the
// default precursor charge range and precursor selection) through the IMSMSProcessingOptions2
// of IProcessingOptions::MSMS. Dialog 103.
//
// The three charge-source lists offer, after the choices already made, the sources not chosen
// yet and "Use default charge(s)" (item data -2), which ends the list. "Ignore singly charged
// precursors" is disabled (and unticked, its tick kept) while the lower default charge is 1.
// Before writing, Apply asks about a fragment charge above 2 and about default charges with a
// gap.

#include <array>

#include "proc_opts_page_base.h"

namespace raxoprops {

class MSMSProcOptsPage final : public ProcOptsPageBase {
 public:
  enum Control : int {
    kHalfWidth = 1007,
    kUncentroidingPoints = 1008,
    kRegriddingPoints = 1009,
    kAggregation = 1010,
    kMinPeakCount = 1011,
    kMaxCharge = 1012,
    kMaxChargeSpin = 1013,
    kUsePrecursorCharge = 1014,
    kFirstSource = 1015,
    kSecondSource = 1016,
    kThirdSource = 1017,
    kLowerCharge = 1018,
    kLowerChargeSpin = 1019,
    kUpperCharge = 1020,
    kUpperChargeSpin = 1021,
    kIgnoreSingly = 1022,
    kMzTolerance = 1023,
    kRedetermineMz = 1024,
  };
  static constexpr int kDialogId = 103;
  // The item data of "Use default charge(s)", the end of the charge-source list.
  static constexpr std::intptr_t kEndOfSources = -2;

  MSMSProcOptsPage();

 protected:
  void load(IProcessingOptions* options) override;
  void apply(IProcessingOptions* options) override;
  bool prompt() override;
  void onNotify(int id, plat::ui::Notification what, int delta) override;

 private:
  static com::ComPtr<IMSMSProcessingOptions2> msms(IProcessingOptions* options);
  void loadChargeSources(IMSMSProcessingOptions2* sub);
  void writeChargeSources(IMSMSProcessingOptions2* sub);
  void updateMaxChargeEnabled();
  void refillChargeSources(size_t keep);
  void updateIgnoreSingly();
  void onChargeRangeSpin(int id, int delta);
  int16_t shortOr(int id, int16_t fallback);

  const std::array<int, 3> m_chargeSourceCombos{kFirstSource, kSecondSource, kThirdSource};
  bool m_savedIgnoreSingly = false;
};

}  // namespace raxoprops
