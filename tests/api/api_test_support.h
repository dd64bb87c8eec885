#pragma once
// Helpers of the engine COM server's tests: a registry folder of the test's own with the
// server (and the stream objects) registered, an initialised apartment, creation by ProgID
// and the thread's error information.

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/message_queue.h"
#include "platform/com/runtime.h"
#include "raxoapi_idl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include "test_folder.h"

namespace apitest {

inline std::string serverPath(const char* name) { return std::string(HALVORN_BIN_DIR) + "/" + name; }

inline HRESULT callEntry(const char* library, const char* entry) {
  void* handle = dlopen(serverPath(library).c_str(), RTLD_NOW);
  if (handle == nullptr) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
  return fn == nullptr ? E_FAIL : fn();
}

// The library that holds the engine's COM server.
inline const char* engineServer() { return HALVORN_ENGINE_COM_SERVER; }
inline HRESULT registerEngine() { return callEntry(engineServer(), "DllRegisterServer"); }
inline HRESULT unregisterEngine() { return callEntry(engineServer(), "DllUnregisterServer"); }

struct ErrorRecord {
  HRESULT found = S_FALSE;
  GUID guid{};
  std::wstring source;
  std::wstring description;
};

inline ErrorRecord takeError() {
  ErrorRecord record;
  IErrorInfo* info = nullptr;
  record.found = GetErrorInfo(0, &info);
  if (info == nullptr) return record;
  BSTR text = nullptr;
  info->GetGUID(&record.guid);
  info->GetSource(&text);
  record.source = com::bstrText(text);
  SysFreeString(text);
  text = nullptr;
  info->GetDescription(&text);
  record.description = com::bstrText(text);
  SysFreeString(text);
  info->Release();
  return record;
}

class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = std::string(HALVORN_TEST_TMP) + "/api/" + info->test_suite_name() + "." + info->name() + "." +
               std::to_string(::getpid());
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    TestFolderSweeper::removeAtTestEnd(m_folder);
    setenv("HALVORN_REGISTRY_DIR", m_folder.c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(registerEngine(), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    std::filesystem::remove_all(m_folder);
  }

  template <class T>
  com::ComPtr<T> create(REFCLSID clsid) {
    com::ComPtr<T> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, com::InterfaceId<T>::value(), object.putVoid()),
              S_OK);
    return object;
  }

  std::string m_folder;
};

// Runs the thread's messages until `done` holds or `limit` has passed; true when it holds.
// Events of a monitor reach sinks only while its thread pumps, so tests wait this way.
template <class Done>
bool pumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  com::WaitableEvent never;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    com::waitWithMessageLoop(never, std::chrono::milliseconds(1));
  }
  return true;
}

// The items an enumerator hands out in one Next call asking for `ask` (enough for them all),
// as T; an item that is no VT_DISPATCH answering T gives an empty pointer.
template <class T>
std::vector<com::ComPtr<T>> enumerated(IUnknown* enumerator, ULONG ask = 16) {
  std::vector<com::ComPtr<T>> items;
  auto source = com::ComPtr<IEnumVARIANT>::queryFrom(enumerator);
  if (!source) return items;
  std::vector<VARIANT> got(ask);
  for (VARIANT& v : got) VariantInit(&v);
  ULONG fetched = 0;
  EXPECT_EQ(source->Next(ask, got.data(), &fetched), S_FALSE);
  for (ULONG i = 0; i < fetched; ++i) {
    items.push_back(got[i].vt == VT_DISPATCH ? com::ComPtr<T>::queryFrom(got[i].pdispVal) : com::ComPtr<T>());
    VariantClear(&got[i]);
  }
  return items;
}

// The four option views of a ProcessingOptions object, each read through its getter.
struct OptionViews {
  com::ComPtr<IMSProcessingOptions> ms;
  com::ComPtr<IMSMSProcessingOptions> msms;
  com::ComPtr<ITimeDomainOptions> timeDomain;
  com::ComPtr<IPeakSelectionOptions> selection;
};

inline OptionViews optionViews(IProcessingOptions* options) {
  OptionViews views;
  EXPECT_EQ(options->get_MS(views.ms.put()), S_OK);
  EXPECT_EQ(options->get_MSMS(views.msms.put()), S_OK);
  EXPECT_EQ(options->get_TimeDomain(views.timeDomain.put()), S_OK);
  EXPECT_EQ(options->get_PeakSelection(views.selection.put()), S_OK);
  return views;
}

}  // namespace apitest
