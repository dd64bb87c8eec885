#pragma once

#include "plugin/zodi_data_source_intf.h"

namespace raxoeng {

// The data-source object of BAF analyses.
class ZodiBafDataSourceIntf : public ZodiDataSourceIntf {
public:
  ZodiBafDataSourceIntf() : ZodiDataSourceIntf(kZodiProviderBaf) {}
  ~ZodiBafDataSourceIntf() override = default;
};

}  // namespace raxoeng
