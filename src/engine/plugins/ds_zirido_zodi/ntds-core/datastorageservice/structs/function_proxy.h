#pragma once

#include <string>

#include "ntds-core/datastorageservice/structs/function_proxy_if.h"

namespace ZDAL::ZFL::GENERIC {

// The process-wide holder of the proxy (not owned) through which the storage layer reports.
// Until one is installed, messages are dropped.
class FunctionProxy {
public:
  static void Install(CFunctionProxyIF* proxy);
  static CFunctionProxyIF& Null();
  static void ReportError(const std::string& text);
  static void ReportInfo(const std::string& text);
};

}  // namespace ZDAL::ZFL::GENERIC
