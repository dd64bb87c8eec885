/*
 * Checks that error info is kept per thread and handed out once, that _com_error carries its
 * description into a copy, and that codes without a system text get a fallback.
 */
#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "platform/com/error_info.h"
#include "platform/com/hresult_text.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// GetDescription hands over a new BSTR, so it is copied and then freed here; the caller keeps its
// reference to `info`.
std::wstring description(IErrorInfo* info) {
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::wstring result = com::bstrText(text);
  SysFreeString(text);
  return result;
}

TEST(ErrorInfo, IsPerThread) {
  com::recordErrorInfo(IID_IDispatch, L"Source.1", L"on the main thread");
  bool otherSawNone = false;
  std::thread other([&] {
    IErrorInfo* info = nullptr;
    otherSawNone = GetErrorInfo(0, &info) == S_FALSE && info == nullptr;
    // Recorded after the other thread found nothing, this must not replace the main thread's
    // entry.
    com::recordErrorInfo(IID_IUnknown, L"", L"on the other thread");
  });
  other.join();
  EXPECT_TRUE(otherSawNone);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  EXPECT_EQ(description(info), L"on the main thread");
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_EQ(guid, IID_IDispatch);
  info->Release();
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);  // taken
}

TEST(ComError, CarriesDescriptionAndStandardText) {
  com::recordErrorInfo(IID_IDispatch, L"", L"it broke");
  IErrorInfo* info = nullptr;
  GetErrorInfo(0, &info);
  const _com_error error(E_INVALIDARG, info);
  const _com_error copy = error;
  EXPECT_EQ(copy.Error(), E_INVALIDARG);
  EXPECT_EQ(copy.Description(), L"it broke");
  EXPECT_EQ(_com_error(E_FAIL).Description(), L"");
  EXPECT_EQ(_com_error(E_ACCESSDENIED).ErrorMessage(), L"Access is denied.");
}

TEST(HresultText, Fallbacks) {
  // Codes from 0x80040200 up are shown as dispatch errors by their distance from it: 0x433 - 0x200
  // = 0x233, which is 563.
  EXPECT_EQ(com::hresultText(static_cast<HRESULT>(0x80040433u)), L"IDispatch error #563");
  EXPECT_EQ(com::hresultText(static_cast<HRESULT>(0x8FFF0001u)), L"Unknown error 0x8FFF0001");
  EXPECT_EQ(com::hresultText(E_NOINTERFACE), L"No such interface supported");
}

}  // namespace
