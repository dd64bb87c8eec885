/*
 * Drives the options sheet without a screen: a scripted runner takes the place of the frame's
 * user, and the sheet is called as a host would call it. A call to `show` reaches
 * `ScriptedRunner::run`, which notes what the frame displays, plays the test's script and closes
 * the frame. The tests then compare the options object before and after, or look at the error
 * information left by a failed call. The desktop is state shared with the props module, so the
 * fixture sets it before each test and clears it afterwards.
 */
#include <fstream>
#include <functional>
#include <iterator>

#include "atl_utils/property_frame.h"
#include "platform/registry/key.h"
#include "props_module.h"
#include "props_test_support.h"

namespace {

// Plays the user of the frame with a script; records what the frame showed.
class ScriptedRunner final : public atlu::PropertyFrameRunner {
 public:
  // The frame's contents are copied before the script runs, because the script may close the
  // frame. A script that leaves it open, or no script at all, ends in a cancel, so a test that
  // only wants to look at the frame needs no script.
  void run(atlu::PropertyFrame& frame) override {
    ++runs;
    caption = frame.caption();
    titles = frame.tabTitles();
    objects = frame.objects();
    if (script) script(frame);
    if (!frame.closed()) frame.cancel();
  }
  std::function<void(atlu::PropertyFrame&)> script;
  // Stays 0 when the sheet fails before it gets as far as showing a frame.
  int runs = 0;
  std::wstring caption;
  std::vector<std::wstring> titles;
  // Plain pointers without a reference of their own: compare them for identity, but do not call
  // through them.
  std::vector<IUnknown*> objects;
};

// Makes a sheet through its ProgID, as a host does, with the fixture's message boxes and runner as
// the desktop.
class SheetTest : public propstest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    raxoprops::setDesktop(plat::ui::UiPorts{&boxes}, &runner);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"RAXOProps.ProcOptsSheet", &clsid), S_OK);
    sheet = create<IProcOptsSheet>(clsid);
    ASSERT_TRUE(sheet);
  }
  void TearDown() override {
    // The sheet is released while the desktop is still set. The desktop is then cleared because it
    // points to `boxes` and `runner`, which are destroyed with the fixture.
    sheet.reset();
    raxoprops::setDesktop(plat::ui::UiPorts{}, nullptr);
    PageTest::TearDown();
  }
  // The caption stays the caller's, so it is freed here whether the call succeeds or fails.
  HRESULT show(IUnknown* options) {
    BSTR caption = SysAllocString(L"Options of the run");
    const HRESULT hr = sheet->ShowStdModalDialog(caption, options);
    SysFreeString(caption);
    return hr;
  }
  LONG minPeakCount(IProcessingOptions* options) {
    com::ComPtr<IMSMSProcessingOptions> sub;
    options->get_MSMS(sub.put());
    LONG count = 0;
    sub->get_MinPeakCount(&count);
    return count;
  }
  // Edits the MS/MS tab's minimum peak count.
  static void editMsms(atlu::PropertyFrame& frame, const wchar_t* count) {
    // Tabs count from 0, so 1 is the second tab. It has to be selected first, since `page()` is
    // then the page that receives the typing. A failed assertion here leaves only this helper, and
    // the script goes on.
    ASSERT_EQ(frame.selectTab(1), S_OK);
    frame.container().page()->type(1011, count);
  }

  com::ComPtr<IProcOptsSheet> sheet;
  ScriptedRunner runner;
};

TEST_F(SheetTest, GetPagesListsTheFourPagesInTabOrder) {
  auto specify = com::ComPtr<ISpecifyPropertyPages>::queryFrom(sheet.get());
  ASSERT_TRUE(specify);
  CAUUID pages{};
  ASSERT_EQ(specify->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 4u);
  EXPECT_EQ(pages.pElems[0], CLSID_MSProcOptsPage);
  EXPECT_EQ(pages.pElems[1], CLSID_MSMSProcOptsPage);
  EXPECT_EQ(pages.pElems[2], CLSID_TimeDomainProcOptsPage);
  EXPECT_EQ(pages.pElems[3], CLSID_PeakSelectionProcOptsPage);
  // The array was allocated for the caller, who has to free it with the COM allocator.
  CoTaskMemFree(pages.pElems);
  EXPECT_EQ(specify->GetPages(nullptr), E_POINTER);

  auto errors = com::ComPtr<ISupportErrorInfo>::queryFrom(sheet.get());
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IProcOptsSheet), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(SheetTest, AnObjectWithoutProcessingOptionsShowsNoFrame) {
  // A null pointer and an object of another kind get the same answer, and in both cases the runner
  // is not reached.
  EXPECT_EQ(show(nullptr), E_NOINTERFACE);
  CLSID scanType{};
  ASSERT_EQ(CLSIDFromProgID(L"RAXO.ScanType", &scanType), S_OK);
  auto other = create<IUnknown>(scanType);
  EXPECT_EQ(show(other.get()), E_NOINTERFACE);
  EXPECT_EQ(runner.runs, 0);
}

TEST_F(SheetTest, TheFrameShowsFourTabsOverTheCallersPointer) {
  // The object is passed as its `IUnknown`, so the later comparison can demand exactly the pointer
  // the caller gave.
  auto unknown = com::ComPtr<IUnknown>::queryFrom(first.get());
  EXPECT_EQ(show(unknown.get()), S_OK);
  EXPECT_EQ(runner.runs, 1);
  EXPECT_EQ(runner.caption, L"Options of the run");
  EXPECT_EQ(runner.titles, (std::vector<std::wstring>{L"MS Processing", L"MS/MS Processing", L"Time Domain",
                                                      L"Peak Picking"}));
  EXPECT_EQ(runner.objects, std::vector<IUnknown*>{unknown.get()});
}

TEST_F(SheetTest, CancelKeepsTheOptionsUnlessApplyWasPressed) {
  const LONG before = minPeakCount(first.get());
  runner.script = [](atlu::PropertyFrame& frame) {
    editMsms(frame, L"17");
    frame.cancel();
  };
  EXPECT_EQ(show(first.get()), S_OK);
  EXPECT_EQ(minPeakCount(first.get()), before);

  // The same edit, but applied before the cancel: the 17 is already in the options by then, and
  // cancelling does not take it back.
  runner.script = [](atlu::PropertyFrame& frame) {
    editMsms(frame, L"17");
    EXPECT_EQ(frame.apply(), S_OK);
    frame.cancel();
  };
  EXPECT_EQ(show(first.get()), S_OK);
  EXPECT_EQ(minPeakCount(first.get()), 17);
}

TEST_F(SheetTest, OkOverTheEngineObjectsChangesTheirXmlForm) {
  runner.script = [](atlu::PropertyFrame& frame) {
    editMsms(frame, L"23");
    EXPECT_EQ(frame.ok(), S_OK);
  };
  // Through IDispatch: dispatch id 1 with (BSTR, IUnknown).
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = VT_UNKNOWN;  // arguments in reverse order
  // Lent without an added reference, so the arguments must not go through `VariantClear`, which
  // would release one. Only the string is freed below.
  args[0].punkVal = first.get();
  args[1].vt = VT_BSTR;
  args[1].bstrVal = SysAllocString(L"Options");
  DISPPARAMS params{args, nullptr, 2, 0};
  EXPECT_EQ(sheet->Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  SysFreeString(args[1].bstrVal);
  EXPECT_EQ(runner.runs, 1);

  ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);  // the engine saves through it
  const std::string path = m_folder + "/options.xml";
  BSTR file = SysAllocString(std::wstring(path.begin(), path.end()).c_str());
  ASSERT_EQ(first->SaveToFile(file), S_OK);
  SysFreeString(file);
  std::ifstream in(path);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("<minPeakCount>23</minPeakCount>"), std::string::npos) << xml;
}

TEST_F(SheetTest, AFrameThatCannotBeShownIsAFailureWithErrorInformation) {
  // Removes the class key of the fourth page, so that page can no longer be created. One missing
  // page is enough to keep the whole frame from opening.
  ASSERT_EQ(registry::Key::root(registry::Hive::ClassesRoot)
                .deleteTree(L"CLSID\\{8E3DF857-889A-4561-8266-C9B509354378}"),
            ERROR_SUCCESS);
  const HRESULT hr = show(first.get());
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(runner.runs, 0);
  const auto error = apitest::takeError();
  EXPECT_EQ(error.found, S_OK);
  EXPECT_EQ(error.guid, IID_IProcOptsSheet);
}

// A host that set up no desktop learns that nothing was shown: a failure with a description,
// never S_OK.
TEST_F(SheetTest, WithoutADesktopNothingIsShownAndTheCallFails) {
  // Undoes the desktop set by `SetUp`. `TearDown` clears it once more, which changes nothing.
  raxoprops::setDesktop(plat::ui::UiPorts{}, nullptr);
  const LONG before = minPeakCount(first.get());
  EXPECT_EQ(show(first.get()), E_FAIL);
  EXPECT_EQ(minPeakCount(first.get()), before);
  const auto error = apitest::takeError();
  EXPECT_EQ(error.found, S_OK);
  EXPECT_EQ(error.guid, IID_IProcOptsSheet);
  EXPECT_NE(error.description.find(L"no desktop"), std::wstring::npos);
}

}  // namespace

namespace {

TEST_F(SheetTest, CancelWritesNothingIntoTheCallersObject) {
  runner.script = [](atlu::PropertyFrame& frame) {
    editMsms(frame, L"17");
    frame.cancel();
  };
  EXPECT_EQ(show(fake.get()), S_OK);
  EXPECT_EQ(runner.objects, std::vector<IUnknown*>{fake.get()});
  // Stricter than comparing values before and after: writing back an unchanged value would also be
  // recorded here.
  EXPECT_TRUE(fakeState->writes.empty());
  EXPECT_GT(fakeState->calls, 0);  // the pages did read it
}

}  // namespace
