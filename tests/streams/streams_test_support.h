/*
 * Gives each test a registry and work folder of its own, then registers the server library there
 * so that tests can create its objects by ProgID. The fixture's setup builds the folder, points
 * the environment at it, starts COM on the test's thread and calls the library's registration
 * entry, in that order. The library handle is shared by the whole process, while the folder
 * belongs to one test.
 */
#pragma once
// Helpers of the stream-object tests: a registry and a work folder of the test's own, the
// streamkit server registered in it, and small wrappers over the stream interfaces.

#include "platform/com/bstr.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "streamkitapi_idl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "test_folder.h"

namespace streamtest {

inline void* serverLibrary() {
  // The static runs dlopen once per process, so a failed load also stays null for later tests.
  static void* handle = dlopen((std::string(HALVORN_BIN_DIR) + "/libstreamkit.so").c_str(), RTLD_NOW);
  return handle;
}

inline HRESULT callEntry(const char* name) {
  auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(serverLibrary(), name));
  // A missing export comes back as E_FAIL, so callers check one HRESULT for both cases.
  return fn == nullptr ? E_FAIL : fn();
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test A.B in process 42 gets ".../streams/A.B.42"; the process id keeps parallel runs apart.
    m_folder = std::string(HALVORN_TEST_TMP) + "/streams/" + info->test_suite_name() + "." + info->name() + "." +
               std::to_string(::getpid());
    // Process ids get reused, so a leftover folder of the same name is emptied first.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder + "/registry");
    TestFolderSweeper::removeAtTestEnd(m_folder);
    // Must precede the registration below, which is meant to land in this folder.
    setenv("HALVORN_REGISTRY_DIR", (m_folder + "/registry").c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_NE(serverLibrary(), nullptr) << dlerror();
    ASSERT_EQ(callEntry("DllRegisterServer"), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  template <class T>
  com::ComPtr<T> create(const wchar_t* progId) {
    CLSID clsid{};
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // the test goes on after a failure.
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    com::ComPtr<T> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, com::InterfaceId<T>::value(), object.putVoid()),
              S_OK);
    return object;
  }

  std::string path(const std::string& name) const { return m_folder + "/" + name; }

  static std::string readFile(const std::string& file) {
    // A file that can't be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void writeFile(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }

  // The description and source of the thread's error information (taken).
  static std::pair<std::wstring, std::wstring> takeError() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo also clears the thread's error, so a second call in a row yields two empty
    // strings.
    if (GetErrorInfo(0, &info) != S_OK) return {};
    BSTR description = nullptr;
    BSTR source = nullptr;
    info->GetDescription(&description);
    info->GetSource(&source);
    std::pair<std::wstring, std::wstring> result{com::bstrText(description), com::bstrText(source)};
    // The getters hand over ownership of both strings, which are freed only after their text is
    // copied into the result.
    SysFreeString(description);
    SysFreeString(source);
    info->Release();
    return result;
  }

  std::string m_folder;
};

}  // namespace streamtest
