/*
 * Ties an options view to its parent's shared engine options and screens counts before they reach
 * the engine.
 */
#include "options_view.h"

#include "pal/exceptions.h"

#include <utility>

namespace raxoapi {

OptionsView::OptionsView(REFCLSID clsid, std::vector<IID> errorInterfaces)
    : ApiObject(clsid, std::move(errorInterfaces)) {}

void OptionsView::bind(const PAL::SmartPtr<raxoeng::ProcOpts>& options, bool readOnly) {
  if (!options) throw PAL::AssertFailure(L"optsp is NULL", __LINE__, "proc_opts");
  m_options = options;
  m_readOnly = readOnly;
}

uint32_t OptionsView::count(LONG value) {
  // Tested before the cast, which would turn -1 into 4294967295.
  if (value < 0) _com_issue_error(E_INVALIDARG);
  return static_cast<uint32_t>(value);
}

}  // namespace raxoapi
