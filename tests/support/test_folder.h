#pragma once

// Temporary folders of the tests under HALVORN_TEST_TMP, and their removal.
//
// TestFolderSweeper removes, with everything in them, the folders registered with it: those
// registered with removeAtTestEnd when the running test ends (after its fixture is gone),
// those registered with removeAtProgramEnd when the test program ends (removeWhenDone
// picks by whether a test is running). So a helper that
// hands out a folder as a plain path still leaves nothing behind.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class TestFolderSweeper : public ::testing::EmptyTestEventListener {
public:
    static void removeAtTestEnd(const std::string& folder) { instance().m_testFolders.push_back(folder); }
    static void removeAtProgramEnd(const std::string& folder) { instance().m_programFolders.push_back(folder); }
    // At the end of the running test, or of the program when no test runs.
    static void removeWhenDone(const std::string& folder) {
        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
            removeAtTestEnd(folder);
        } else {
            removeAtProgramEnd(folder);
        }
    }

    void OnTestEnd(const ::testing::TestInfo&) override { sweep(m_testFolders); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        sweep(m_testFolders);
        sweep(m_programFolders);
    }

private:
    // Appended to the program's listeners at its first use; the listeners own it.
    static TestFolderSweeper& instance() {
        static TestFolderSweeper* sweeper = [] {
            auto* created = new TestFolderSweeper();
            ::testing::UnitTest::GetInstance()->listeners().Append(created);
            return created;
        }();
        return *sweeper;
    }

    static void sweep(std::vector<std::string>& folders) {
        for (const std::string& folder : folders) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        folders.clear();
    }

    std::vector<std::string> m_testFolders;
    std::vector<std::string> m_programFolders;
};

// A temporary folder of the running test, unique across the test executables run in parallel:
// HALVORN_TEST_TMP/<name>_<pid>_<test name>, with a "registry" folder inside that the registry
// stand-in is pointed at, so each test starts with a registry of its own (the "/" of a
// parameterised test's name as "_", so that it makes no subfolder). Removed when the test ends.
// Creates the folder and its registry folder, points HALVORN_REGISTRY_DIR there and returns the
// folder's path.
inline std::string makeTestFolderWithRegistry(const std::string& name) {
    std::string testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : testName)
        if (c == '/') c = '_';
    const std::string folder = std::string(HALVORN_TEST_TMP) + "/" + name + "_" + std::to_string(::getpid()) + "_" + testName;
    ::mkdir(HALVORN_TEST_TMP, 0755);
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/registry").c_str(), 0755);
    ::setenv("HALVORN_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
    TestFolderSweeper::removeAtTestEnd(folder);
    return folder;
}

// A temporary folder of the running test (HALVORN_TEST_TMP/<stem>_<pid>), resolved by the file
// system, holding a/, real/sub/ and the symbolic link a/link -> ../real/sub, so that
// "a/link/.." names real/ (and folding the text would name the folder itself). Removed when the
// test ends.
inline std::string makeLinkedTestFolder(const std::string& stem) {
    const std::string folder = std::string(HALVORN_TEST_TMP) + "/" + stem + "_" + std::to_string(::getpid());
    ::mkdir(HALVORN_TEST_TMP, 0755);
    ::mkdir(folder.c_str(), 0755);
    TestFolderSweeper::removeAtTestEnd(folder);
    for (const char* dir : {"/a", "/real", "/real/sub"}) ::mkdir((folder + dir).c_str(), 0755);
    EXPECT_EQ(::symlink("../real/sub", (folder + "/a/link").c_str()), 0);
    char* real = ::realpath(folder.c_str(), nullptr);
    const std::string resolved = real != nullptr ? real : folder;
    std::free(real);
    return resolved;
}
