#pragma once

#include "plugin/zodi_data_source_intf.h"

namespace raxoeng {

// The data-source object of YEP analyses.
class ZodiYepDataSourceIntf : public ZodiDataSourceIntf {
public:
  ZodiYepDataSourceIntf() : ZodiDataSourceIntf(kZodiProviderYep) {}
  ~ZodiYepDataSourceIntf() override = default;
};

}  // namespace raxoeng
