#pragma once
// A failed call into a maker's component: its result code and the description of its
// error information (empty when the component gave none). Component-based plug-ins catch
// it in each operation and turn it into their own PAL::AppError with ComErrorText.

#include <cstdint>
#include <string>

namespace raxoeng {

struct ComFailure {
    int32_t hresult = 0;
    std::wstring description;
};

}  // namespace raxoeng
