/*
 * Reads the RetainFitData setting once, when a FeatureFlags object is constructed.
 */
#include "eng/feature_flags.h"

#include "eng/proc_opts.h"

namespace raxoeng {

FeatureFlags::FeatureFlags() : m_retainFitData(readRetainFitDataSetting()) {}

}  // namespace raxoeng
