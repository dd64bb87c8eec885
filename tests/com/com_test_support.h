#pragma once
// Shared helpers of the COM stand-in's tests: a registry folder of the test's own, an
// initialised apartment, and the test server's path.

#include "platform/com/runtime.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "test_folder.h"

namespace comtest {

inline std::string uniqueFolder(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = std::string(HALVORN_TEST_TMP) + "/com/" + name + "/" + info->test_suite_name() + "." +
                       info->name() + "." + std::to_string(::getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  TestFolderSweeper::removeWhenDone(folder);
  return folder;
}

// Points the registry at a fresh folder and initialises the thread as an apartment.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_registry = uniqueFolder("registry");
    setenv("HALVORN_REGISTRY_DIR", m_registry.c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  std::string m_registry;
};

inline std::string testServerPath() { return std::string(HALVORN_BIN_DIR) + "/libcomtest_server.so"; }

// The test server's entry points, loaded once.
struct Server {
  void* handle = dlopen(testServerPath().c_str(), RTLD_NOW);
  HRESULT call(const char* name) const {
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(handle, name));
    return fn == nullptr ? E_FAIL : fn();
  }
};

inline const Server& server() {
  static Server s;
  return s;
}

// A ComTest with the test server registered.
class ServerTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_NE(server().handle, nullptr) << dlerror();
    ASSERT_EQ(server().call("DllRegisterServer"), S_OK);
  }
};

}  // namespace comtest
