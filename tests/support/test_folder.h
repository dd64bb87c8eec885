#pragma once

// A temporary folder of the running test, unique across the test executables run in parallel:
// HALVORN_TEST_TMP/<name>_<pid>_<test name>, with a "registry" folder inside that the registry
// stand-in is pointed at, so each test starts with a registry of its own.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Creates the folder and its registry folder, points HALVORN_REGISTRY_DIR there and returns the
// folder's path.
inline std::string makeTestFolderWithRegistry(const std::string& name) {
    const std::string folder = std::string(HALVORN_TEST_TMP) + "/" + name + "_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(HALVORN_TEST_TMP, 0755);
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/registry").c_str(), 0755);
    ::setenv("HALVORN_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
    return folder;
}
