#pragma once
// Shared helpers of the AB Analyst plug-in tests: a temporary folder per test and the
// capture of a failure's codes and arguments.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "test_folder.h"

namespace analyst_test {

// A folder of its own for the running test.
inline std::string testFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string folder = std::string(HALVORN_TEST_TMP) + "/analyst_" + std::to_string(::getpid()) + "_" + name;
    ::mkdir(HALVORN_TEST_TMP, 0755);
    ::mkdir(folder.c_str(), 0755);
    TestFolderSweeper::removeWhenDone(folder);
    return folder;
}

struct Failure {
    bool thrown = false;
    uint32_t hresult = 0;
    uint32_t messageId = 0;
    std::vector<std::wstring> arguments;
};

inline Failure appErrorOf(const std::function<void()>& action) {
    Failure failure;
    try {
        action();
    } catch (const PAL::AppError& e) {
        failure.thrown = true;
        failure.hresult = static_cast<uint32_t>(e.hresult());
        failure.messageId = e.message().id();
        failure.arguments = e.message().arguments();
    }
    return failure;
}

// The log events of one message id, with their arguments.
inline std::vector<std::vector<std::wstring>> logArguments(const PAL::RecordingEventHandler& handler, uint32_t id,
                                                           int32_t* level = nullptr) {
    std::vector<std::vector<std::wstring>> found;
    for (const auto& event : handler.events()) {
        const auto* log = dynamic_cast<const PAL::LogEvent*>(event.get());
        if (log == nullptr || log->message().id() != id) continue;
        if (level != nullptr) *level = log->level();
        found.push_back(log->message().arguments());
    }
    return found;
}

}  // namespace analyst_test
