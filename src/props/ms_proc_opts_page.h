#pragma once
// MSProcOptsPage: edits the options of MS level 1 scans (un-centroiding, re-gridding,
// aggregation, minimum peak count, maximum peak charge) through IProcessingOptions::MS.
// Dialog 102; the engine's setters check every value.

#include "proc_opts_page_base.h"

namespace raxoprops {

class MSProcOptsPage final : public ProcOptsPageBase {
 public:
  enum Control : int {
    kHalfWidth = 1000,
    kUncentroidingPoints = 1001,
    kRegriddingPoints = 1002,
    kAggregation = 1003,
    kMinPeakCount = 1004,
    kMaxCharge = 1005,
    kMaxChargeSpin = 1006,
  };
  static constexpr int kDialogId = 102;

  MSProcOptsPage();

 protected:
  void load(IProcessingOptions* options) override;
  void apply(IProcessingOptions* options) override;
};

}  // namespace raxoprops
