#pragma once
// PeakSelectionProcOptsPage: edits the engine's peak picking (filters, m/z window, peak
// widths, iterations, baseline correction) through IProcessingOptions::PeakSelection.
// Dialog 104; the engine's setters check every value.

#include "proc_opts_page_base.h"

namespace raxoprops {

class PeakSelectionProcOptsPage final : public ProcOptsPageBase {
 public:
  enum Control : int {
    kThreshold = 1030,
    kMinSignalToNoise = 1031,
    kMinMz = 1032,
    kMaxMz = 1033,
    kMinWidth = 1034,
    kExpectedWidth = 1035,
    kMaxWidth = 1036,
    kRejectOutliers = 1037,
    kMaxIterations = 1038,
    kBaseline = 1039,
  };
  static constexpr int kDialogId = 104;

  PeakSelectionProcOptsPage();

 protected:
  void load(IProcessingOptions* options) override;
  void apply(IProcessingOptions* options) override;
};

}  // namespace raxoprops
