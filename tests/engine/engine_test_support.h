#pragma once
// Helpers of the engine suites: a registry folder of the test's own, the blacklist value,
// a recording event socket and failure capture.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "pal/app_error.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "platform/registry/key.h"
#include "test_folder.h"

namespace enginetest {

// Points the registry stand-in at a folder of this process's own.
inline std::string useOwnRegistry(const std::string& name) {
    const std::string folder =
        std::string(HALVORN_TEST_TMP) + "/" + name + "_" + std::to_string(::getpid()) + "_registry";
    ::mkdir(HALVORN_TEST_TMP, 0755);
    ::mkdir(folder.c_str(), 0755);
    ::setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
    TestFolderSweeper::removeWhenDone(folder);
    return folder;
}

inline void setBlacklist(const registry::Value& value) {
    registry::Key key;
    ASSERT_EQ(registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key), 0);
    ASSERT_EQ(key.setValue(L"DSProviderBlacklist", value), 0);
}

inline void clearBlacklist() {
    registry::Key key;
    if (registry::Key::open(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key) == 0)
        key.deleteValue(L"DSProviderBlacklist");
}

// HRESULT of the AppError an action throws; 0 when it throws none.
inline uint32_t appErrorOf(const std::function<void()>& action, PAL::Message* message = nullptr) {
    try {
        action();
    } catch (const PAL::AppError& e) {
        if (message != nullptr) *message = e.message();
        return static_cast<uint32_t>(e.hresult());
    }
    return 0;
}

// Log events (level, id, arguments) recorded by a handler.
struct LoggedEvent {
    int32_t level;
    uint32_t id;
    std::vector<std::wstring> arguments;
};

inline std::vector<LoggedEvent> logged(const PAL::RecordingEventHandler& handler) {
    std::vector<LoggedEvent> out;
    for (const auto& event : handler.events()) {
        if (event->kind() != PAL::Event::kLog) continue;
        const auto* log = static_cast<const PAL::LogEvent*>(event.get());
        out.push_back({log->level(), log->message().id(), log->message().arguments()});
    }
    return out;
}

inline std::vector<LoggedEvent> loggedWithId(const PAL::RecordingEventHandler& handler, uint32_t id) {
    std::vector<LoggedEvent> out;
    for (const auto& e : logged(handler))
        if (e.id == id) out.push_back(e);
    return out;
}

}  // namespace enginetest
