#pragma once
// The errors of one source file of a plug-in: the plug-in's own AppError and the assertion
// failure, each raised with the name of that file and the line the caller gives.

#include <cstdint>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/message.h"
#include "plugin_local.h"

namespace raxoeng {
namespace component RAXO_PLUGIN_LOCAL {

class ErrorSource {
public:
    explicit constexpr ErrorSource(const char* name) : m_name(name) {}

    [[noreturn]] void appError(uint32_t hresult, const PAL::Message& message, int32_t line) const {
        throw PAL::AppError(static_cast<int32_t>(hresult), message, line, m_name);
    }
    [[noreturn]] void assertion(const wchar_t* text, int32_t line) const {
        throw PAL::AssertFailure(text, line, m_name);
    }

private:
    const char* m_name;
};

}  // namespace component
}  // namespace raxoeng
