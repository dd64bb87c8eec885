/*
 * Forwards the storage layer's messages to whichever proxy is installed at the moment of the call,
 * or to a shared null proxy.
 */
#include "ntds-core/datastorageservice/structs/function_proxy.h"

#include <atomic>

#include "ntds-core/datastorageservice/structs/null_function_proxy.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

std::atomic<CFunctionProxyIF*>& holder()
{
  // A function-local static is ready even when first used during another unit's static
  // initialisation.
  static std::atomic<CFunctionProxyIF*> proxy{nullptr};
  return proxy;
}

CFunctionProxyIF& current()
{
  // Loaded once, so a concurrent Install cannot change the pointer between the test and its use.
  CFunctionProxyIF* proxy = holder().load();
  return proxy != nullptr ? *proxy : FunctionProxy::Null();
}

}  // namespace

void FunctionProxy::Install(CFunctionProxyIF* proxy) { holder().store(proxy); }

CFunctionProxyIF& FunctionProxy::Null()
{
  static CNullFunctionProxy proxy;
  return proxy;
}

void FunctionProxy::ReportError(const std::string& text) { current().ReportError(text); }

void FunctionProxy::ReportInfo(const std::string& text) { current().ReportInfo(text); }

}  // namespace ZDAL::ZFL::GENERIC
