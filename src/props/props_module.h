#pragma once
// The module objects of raxo_props: its server module (class objects, registration), its
// error-source record (message domain "raxo", found through the type library's help folder)
// and its string table.

#include "atl_utils/property_frame.h"
#include "atl_utils/string_table.h"
#include "platform/com/error_source.h"
#include "platform/com/server_module.h"

namespace raxoprops {

com::ServerModule& module();
const com::ErrorSource& errorSource();
const atlu::StringTable& strings();

// The desktop the sheet shows its frame on: the ports its pages use (message boxes) and the
// runner that shows the frame modally. Set by the host's front end, or a test's script; without
// a runner ProcOptsSheet shows nothing and fails with E_FAIL and error information.
void setDesktop(const plat::ui::UiPorts& ports, atlu::PropertyFrameRunner* runner);
const plat::ui::UiPorts& desktop();
atlu::PropertyFrameRunner* frameRunner();

// String ids of the module's string table.
enum StringId : int {
  kStrMsTitle = 501,
  kStrMsHelpFile = 502,
  kStrMsDoc = 503,
  kStrMsmsTitle = 504,
  kStrMsmsHelpFile = 505,
  kStrMsmsDoc = 506,
  kStrPeakTitle = 507,
  kStrPeakHelpFile = 508,
  kStrPeakDoc = 509,
  kStrTimeTitle = 510,
  kStrTimeHelpFile = 511,
  kStrTimeDoc = 512,
  kStrAggregationNone = 513,
  kStrAggregationSum = 514,
  kStrAggregationTimeDomain = 515,
  kStrChargeFromFile = 516,
  kStrChargeFromParent = 517,
  kStrChargeDefault = 518,
  kStrCaption = 519,
  kStrFragmentChargePrompt = 520,
  kStrDefaultChargePrompt = 521,
};

}  // namespace raxoprops
