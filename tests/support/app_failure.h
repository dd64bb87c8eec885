#pragma once

// What an action threw: the application error's result code, message id and arguments, or the
// text of a failed assertion. An action that throws neither leaves every field empty.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pal/app_error.h"
#include "pal/assert_failure.h"

struct Failure {
    uint32_t hresult = 0;
    uint32_t messageId = 0;
    std::vector<std::wstring> arguments;
    std::wstring assertion;
};

// Runs the action and records a PAL::AppError or PAL::AssertFailure it throws; the assertion
// text is kept without its "Assert Failure: " prefix. Other exceptions pass through.
inline Failure failureOf(const std::function<void()>& action) {
    Failure failure;
    try {
        action();
    } catch (const PAL::AppError& e) {
        failure.hresult = static_cast<uint32_t>(e.hresult());
        failure.messageId = e.message().id();
        failure.arguments = e.message().arguments();
    } catch (const PAL::AssertFailure& e) {
        failure.assertion = e.text();
        const std::wstring prefix = L"Assert Failure: ";
        if (failure.assertion.rfind(prefix, 0) == 0) failure.assertion.erase(0, prefix.size());
    }
    return failure;
}
