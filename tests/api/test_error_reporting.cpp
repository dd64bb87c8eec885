/*
 * Runs lambdas that throw through ObjectErrorInfo::run and checks what comes out: the result code
 * for the caller and the error record left on the thread. The library's own errors, Windows
 * errors, COM errors, memory failures and unknown exceptions each have their own mapping. The
 * record is a single slot for the thread, so a test that wants it takes it before the next failing
 * call. The last test goes through Invoke and checks that an older record does not turn up in its
 * EXCEPINFO.
 */
#include "api_test_support.h"

#include "api_module.h"
#include "platform/com/hresult_text.h"
#include "platform/com/object_error_info.h"
#include "pal/exceptions.h"

#include <new>

namespace {

class ErrorReportingTest : public apitest::ApiTest {
 protected:
  // A context of a creatable class (with a ProgID) and of a class made only by the server.
  com::ObjectErrorInfo creatable{CLSID_ScanType, raxoapi::errorSource()};
  com::ObjectErrorInfo serverOnly{CLSID_PeakList, raxoapi::errorSource()};
};

TEST_F(ErrorReportingTest, AppErrorGivesItsResultAndCatalogueText) {
  const HRESULT hr = creatable.run(IID_IScanType, []() -> HRESULT {
    // The result code and the message number are independent: the first is returned, the second
    // selects the text.
    throw PAL::AppError(static_cast<int32_t>(0x8004041Cu), PAL::Message(0xC801001Cu), __LINE__, __FILE__);
  });
  EXPECT_EQ(hr, static_cast<HRESULT>(0x8004041Cu));
  const auto error = apitest::takeError();
  EXPECT_EQ(error.guid, IID_IScanType);
  EXPECT_EQ(error.source, L"RAXO.ScanType.1");
  EXPECT_EQ(error.description, PAL::Message(0xC801001Cu).format(raxoapi::errorSource()));
  // With a number missing from the catalogue both sides of the comparison above would hold the
  // same fallback text and agree, so that text is ruled out here.
  EXPECT_EQ(error.description.find(L"not found in the catalog"), std::wstring::npos);
}

TEST_F(ErrorReportingTest, WindowsErrors) {
  // A plain Windows code is put under the Win32 facility: 5 becomes 0x80070005, which is
  // E_ACCESSDENIED.
  EXPECT_EQ(creatable.run(IID_IScanType, []() -> HRESULT { throw PAL::WindowsError(5, __LINE__, __FILE__); }),
            static_cast<HRESULT>(0x80070005u));
  EXPECT_EQ(apitest::takeError().description, com::hresultText(E_ACCESSDENIED));
  // A value that already is a failed HRESULT passes through unchanged.
  EXPECT_EQ(creatable.run(IID_IScanType,
                          []() -> HRESULT { throw PAL::WindowsError(0x8007000Eu, __LINE__, __FILE__); }),
            static_cast<HRESULT>(0x8007000Eu));
  // Only the low 16 bits fit below the facility: 0x12345 keeps 0x2345, which gives 0x80072345.
  EXPECT_EQ(creatable.run(IID_IScanType, []() -> HRESULT { throw PAL::WindowsError(0x12345, __LINE__, __FILE__); }),
            static_cast<HRESULT>(0x80072345u));
}

TEST_F(ErrorReportingTest, OtherCommonLibraryFailuresCarryTheirLocation) {
  // The throw has to stay exactly two lines below this one, since its own __LINE__ ends up in the
  // expected text.
  const int line = __LINE__ + 2;
  const HRESULT hr = creatable.run(IID_IScanType, []() -> HRESULT {
    throw PAL::AssertFailure(L"paramsp is NULL", __LINE__, "datasource_params");
  });
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040400u));
  const std::wstring argument = L"Assert Failure: paramsp is NULL [datasource_params:" + std::to_wstring(line) + L"]";
  PAL::Message expected(0xC8010000u);
  expected.arg(argument);
  const auto error = apitest::takeError();
  EXPECT_EQ(error.description, expected.format(raxoapi::errorSource()));
  // Catches a message text that drops its argument, which the equality above would not notice.
  EXPECT_NE(error.description.find(argument), std::wstring::npos);
}

TEST_F(ErrorReportingTest, ComErrorsMemoryAndTheRest) {
  com::recordErrorInfo(IID_IDispatch, L"", L"from another object");
  IErrorInfo* info = nullptr;
  // GetErrorInfo also takes the record off the thread, so the text can return only by way of the
  // exception.
  GetErrorInfo(0, &info);
  // The third argument makes _com_error add its own reference; the test's reference is released
  // separately below.
  EXPECT_EQ(creatable.run(IID_IScanType, [info]() -> HRESULT { throw _com_error(E_NOINTERFACE, info, true); }),
            E_NOINTERFACE);
  info->Release();
  auto error = apitest::takeError();
  EXPECT_EQ(error.description, L"from another object");
  // The text survives, but the interface is replaced: the record was made for IID_IDispatch and
  // now names the interface of the call.
  EXPECT_EQ(error.guid, IID_IScanType);
  EXPECT_EQ(creatable.run(IID_IScanType, []() -> HRESULT { throw _com_error(E_INVALIDARG); }), E_INVALIDARG);
  EXPECT_EQ(apitest::takeError().description, com::hresultText(E_INVALIDARG));
  EXPECT_EQ(creatable.run(IID_IScanType, []() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(creatable.run(IID_IScanType, []() -> HRESULT { throw 42; }), E_UNEXPECTED);
  EXPECT_EQ(apitest::takeError().description, L"Catastrophic failure");
  // 0 is S_OK; a thrown error must not come back as success, so DISP_E_EXCEPTION takes its place.
  EXPECT_EQ(creatable.run(IID_IScanType, []() -> HRESULT { throw _com_error(0); }), DISP_E_EXCEPTION);
}

TEST_F(ErrorReportingTest, ServerOnlyClassesHaveNoSource) {
  serverOnly.setError(IID_IPeakList, E_FAIL);
  const auto error = apitest::takeError();
  EXPECT_EQ(error.found, S_OK);
  EXPECT_EQ(error.source, L"");
  EXPECT_EQ(error.guid, IID_IPeakList);
}

TEST_F(ErrorReportingTest, HelpDirectoryIsTheRegisteredModuleFolder) {
  const std::wstring folder = raxoapi::errorSource().helpDirectory();
  EXPECT_EQ(folder.back(), L'/');
  EXPECT_EQ(folder, raxoapi::errorSource().directory());
}

}  // namespace

namespace {

// A collection's Item fails without error information: through Invoke it gives none, not the
// record an earlier call left on the thread.
TEST_F(ErrorReportingTest, DispatchGivesNoStaleErrorInformation) {
  auto spec = create<IDataSourceSpec>(CLSID_DataSourceSpec);
  raxoDataSourceFormat_e format{};
  ASSERT_EQ(spec->get_Format(&format), static_cast<HRESULT>(0x8004041Au));  // "The value has not been set."
  auto specs = create<IDispatch>(CLSID_DataSourceSpecCollection);
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = 0;
  DISPPARAMS params{&index, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep{};
  // Member 0 is the default member, here the collection's Item. The record from get_Format is
  // still on the thread at this point.
  ASSERT_EQ(specs->Invoke(0, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, &excep, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, E_INVALIDARG);
  EXPECT_EQ(com::bstrText(excep.bstrDescription), L"");
  // The strings in an EXCEPINFO belong to the caller; SysFreeString accepts null for those left
  // empty.
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
}

}  // namespace
