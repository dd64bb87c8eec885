// The fake engine's options object, which the wizard's job and preference pages rely on to
// judge values as the engine does: the engine's ranges and codes, and a script's own range
// and error text.

#include <gtest/gtest.h>

#include <string>

#include "fake_engine_script.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/runtime.h"
#include "raxoapi_idl.h"
#include "test_folder.h"

namespace {

std::wstring takeErrorText() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return L"";
  BSTR text = nullptr;
  info->GetDescription(&text);
  const std::wstring description = com::bstrText(text);
  SysFreeString(text);
  info->Release();
  return description;
}

}  // namespace

TEST(FakeEngineOptions, SettersJudgeValuesAsTheEngineDoes) {
  const std::string registry = makeTestFolderWithRegistry("wizfakeoptions") + "/registry";
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  ASSERT_EQ(fake_engine::registerInto(registry), S_OK);
  struct Case {
    std::string script;
    HRESULT (*put)(IMSProcessingOptions*, IPeakSelectionOptions*);
    uint32_t code;
    std::wstring text;
  };
  const std::wstring range = L"The value is outside its valid range ";
  const std::vector<Case> cases = {
      {"", [](IMSProcessingOptions* ms, IPeakSelectionOptions*) { return ms->put_MaxPeakCharge(40); }, 0, L""},
      {"", [](IMSProcessingOptions* ms, IPeakSelectionOptions*) { return ms->put_MaxPeakCharge(41); }, 0x8004041Bu,
       range + L"(1 to 40)."},
      {"", [](IMSProcessingOptions* ms, IPeakSelectionOptions*) { return ms->put_UncentroidingPointsPerDa(0); },
       0x8004041Bu, range + L"(1 to 1000)."},
      {"", [](IMSProcessingOptions*, IPeakSelectionOptions* ps) { return ps->put_FilteringThreshold(0.05); },
       0x8004041Bu, range + L"(0.1 to 0.999)."},
      {"", [](IMSProcessingOptions*, IPeakSelectionOptions* ps) { return ps->put_MaxIterations(-1); },
       static_cast<uint32_t>(E_INVALIDARG), L"The iteration count is negative."},
      {"", [](IMSProcessingOptions*, IPeakSelectionOptions* ps) { return ps->SetPeakWidthRange(2, 1, 1); },
       0x80040419u, L"The minimum is above the maximum."},
      {"", [](IMSProcessingOptions*, IPeakSelectionOptions* ps) { return ps->SetPeakWidthRange(0.1, 2, 1); },
       0x80040811u, L"The expected width is outside the width range."},
      {"", [](IMSProcessingOptions*, IPeakSelectionOptions* ps) { return ps->SetFilteringPeakMZRange(0.5, 10); },
       0x8004041Bu, range + L"(1 to 1000000)."},
      {"range MaxPeakCharge 1 4 Charge must lie in %1..%2\n",
       [](IMSProcessingOptions* ms, IPeakSelectionOptions*) { return ms->put_MaxPeakCharge(5); }, 0x8004041Bu,
       L"Charge must lie in 1..4"},
      {"fail put_BaselineCorrection 0x80070005 The options are read-only.\n",
       [](IMSProcessingOptions*, IPeakSelectionOptions* ps) { return ps->put_BaselineCorrection(VARIANT_TRUE); },
       0x80070005u, L"The options are read-only."},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    fake_engine::writeScript(registry, cases[i].script);
    com::ComPtr<IProcessingOptions> options;
    ASSERT_EQ(CoCreateInstance(CLSID_ProcessingOptions, nullptr, CLSCTX_ALL,
                               com::InterfaceId<IProcessingOptions>::value(), options.putVoid()),
              S_OK);
    com::ComPtr<IMSProcessingOptions> ms;
    com::ComPtr<IPeakSelectionOptions> selection;
    ASSERT_EQ(options->get_MS(ms.put()), S_OK);
    ASSERT_EQ(options->get_PeakSelection(selection.put()), S_OK);
    EXPECT_EQ(static_cast<uint32_t>(cases[i].put(ms.get(), selection.get())), cases[i].code);
    EXPECT_EQ(takeErrorText(), cases[i].text);
  }
  // An accepted value is kept; a rejected one leaves the value before it.
  com::ComPtr<IMSProcessingOptions> ms;
  ASSERT_EQ(CoCreateInstance(CLSID_ProcessingOptions, nullptr, CLSCTX_ALL,
                             com::InterfaceId<IMSProcessingOptions>::value(), ms.putVoid()),
            S_OK);
  ASSERT_EQ(ms->put_MaxPeakCharge(3), S_OK);
  EXPECT_NE(ms->put_MaxPeakCharge(0), S_OK);
  SHORT charge = 0;
  ASSERT_EQ(ms->get_MaxPeakCharge(&charge), S_OK);
  EXPECT_EQ(charge, 3);
  CoUninitialize();
}
