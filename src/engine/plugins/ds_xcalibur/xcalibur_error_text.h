#pragma once
// The text of a failed call into the Thermo raw-file component: the component's own text
// for its result codes, otherwise ComErrorText of the failure.

#include <string>

#include "ds/com_failure.h"

namespace raxoeng {

std::wstring XcaliburErrorText(const ComFailure& failure);

}  // namespace raxoeng
