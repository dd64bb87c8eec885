#pragma once
// TimeDomainProcOptsPage: edits the time-domain grouping of MS/MS scans by precursor (mass
// range, grouping tolerance, intermediate scans, scans per group) through
// IProcessingOptions::TimeDomain. Dialog 105; the engine's setters check every value.

#include "proc_opts_page_base.h"

namespace raxoprops {

class TimeDomainProcOptsPage final : public ProcOptsPageBase {
 public:
  enum Control : int {
    kMinMass = 1025,
    kMaxMass = 1026,
    kTolerance = 1027,
    kIntermediateScans = 1028,
    kMinScans = 1029,
  };
  static constexpr int kDialogId = 105;

  TimeDomainProcOptsPage();

 protected:
  void load(IProcessingOptions* options) override;
  void apply(IProcessingOptions* options) override;
};

}  // namespace raxoprops
