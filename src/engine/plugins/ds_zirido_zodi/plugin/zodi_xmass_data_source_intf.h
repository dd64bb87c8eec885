#pragma once

#include "plugin/zodi_data_source_intf.h"

namespace raxoeng {

// The data-source object of XMASS analyses.
class ZodiXmassDataSourceIntf : public ZodiDataSourceIntf {
public:
  ZodiXmassDataSourceIntf() : ZodiDataSourceIntf(kZodiProviderXmass) {}
  ~ZodiXmassDataSourceIntf() override = default;
};

}  // namespace raxoeng
