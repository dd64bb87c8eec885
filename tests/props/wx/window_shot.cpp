// Shows the processing-options sheet over a fake options object on the display named by
// DISPLAY, the way a host does (ProcOptsSheet::ShowStdModalDialog with the wxWidgets runner
// and message box as the desktop), takes a screenshot of the frame once it has been painted
// with its first page, saves it as PNG, types a valid number into the page and applies it, and
// cancels: `props_window_shot FILE.png ms`; with `msms`, `time` or `peaks` in place of `ms`
// that tab is clicked before the frame is shown. The page server must be registered in the
// registry folder that HALVORN_REGISTRY_DIR names.
//
// Exit status: 0 when the shot was saved and the frame showed what it should (four tabs, the
// MS page with the stored values, the MS/MS page with the stored charge sources, or the page
// of the tab clicked), every control of the page with the room it needs, none over another or
// across a group's border; 1 when the sheet could not be shown; 2 when the shot could not be
// saved; 3 when the frame showed something else; 4 when the number typed into the MS or MS/MS
// page and applied did not reach the options object; 5 when the page's layout has faults
// (each printed on standard error); 6 when, on the MS/MS page, the upper arrow of the default
// charge range took the lower end down to 1 and left "Ignore singly charged precursors"
// enabled or ticked.

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <memory>

#include "fake_processing_options.h"
#include "page_templates.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "props_module.h"
#include "raxoprops_idl.h"
#include "window_screenshot.h"
#include "wx_frame_runner.h"
#include "wx_message_box.h"
#include "layout_faults.h"

namespace {

int gResult = 1;

// The faults a person would see on the page shown, each printed; true when there are none.
bool laidOutWithoutFaults(raxoprops::PropertyFrameWindow& window) {
  const std::vector<std::string> faults = testsupport::layoutFaults(*window.pageWindow());
  for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
  const wxRect page = window.pageWindow()->GetScreenRect();
  const wxSize room = window.pageWindow()->GetParent()->GetClientSize();
  if (!window.GetScreenRect().Contains(page) || room.x < page.width || room.y < page.height) {
    std::fprintf(stderr, "the page is not shown whole inside the frame\n");
    return false;
  }
  if (!wxDisplay(0u).GetGeometry().Contains(window.GetScreenRect())) {
    std::fprintf(stderr, "the frame reaches past the screen\n");
    return false;
  }
  return faults.empty();
}

// What the frame should show: the four tabs and the MS page laid out from dialog 102.
bool showsTheMsPage(raxoprops::PropertyFrameWindow& window) {
  const wxString titles[] = {"MS Processing", "MS/MS Processing", "Time Domain", "Peak Picking"};
  bool ok = window.tabs()->GetPageCount() == 4 && window.GetTitle() == "Options of the run";
  for (size_t i = 0; ok && i < 4; ++i) ok = window.tabs()->GetPageText(i) == titles[i];
  raxoprops::PageWindow* page = window.pageWindow();
  if (!ok || page == nullptr || page->model().templateId() != 102) return false;
  auto* halfWidth = static_cast<wxTextCtrl*>(page->controlWindow(1000));
  auto* method = static_cast<wxChoice*>(page->controlWindow(1003));
  return halfWidth->GetValue() == "0.25" && method->GetCount() == 2 && method->GetStringSelection() == "Sum";
}

// After a click on the second tab: the MS/MS page, its first choice the stored first source.
bool showsTheMsmsPage(raxoprops::PropertyFrameWindow& window) {
  raxoprops::PageWindow* page = window.pageWindow();
  if (page == nullptr || page->model().templateId() != 103 || window.tabs()->GetSelection() != 1) return false;
  auto* first = static_cast<wxChoice*>(page->controlWindow(1015));
  auto* third = static_cast<wxChoice*>(page->controlWindow(1017));
  return first->GetCount() == 3 && first->GetStringSelection() == "If available, take charge from file" &&
         third->GetCount() == 1 && third->IsEnabled();
}

// Another tab: the page of that template.
bool showsThePage(raxoprops::PropertyFrameWindow& window, int tab) {
  raxoprops::PageWindow* page = window.pageWindow();
  const int templates[] = {102, 103, 105, 104};
  return page != nullptr && window.tabs()->GetSelection() == tab && page->model().templateId() == templates[tab];
}

// The MS/MS page once the first choice is the file: the second list holds the longest text.
bool secondChoiceFits(raxoprops::PropertyFrameWindow& window) {
  raxoprops::PageWindow* page = window.pageWindow();
  page->model().choose(1015, 0);
  page->sync();
  const auto* second = static_cast<wxChoice*>(page->controlWindow(1016));
  return second->FindString("Try to re-determine charge from parent scan") != wxNOT_FOUND &&
         laidOutWithoutFaults(window);
}

// The MS/MS page with the default charges 2 to 2 and "Ignore singly charged precursors"
// ticked: a click on the upper arrow moves both ends to 1, and the box is then unticked and
// disabled on the screen, as after typing 1.
bool arrowsKeepIgnoreSinglyOutOfReach(raxoprops::PageWindow& page) {
  auto* ignore = static_cast<wxCheckBox*>(page.controlWindow(1022));
  if (!ignore->IsEnabled() || !ignore->GetValue()) return false;
  wxWindow* arrows = page.controlWindow(1021);
  wxSpinEvent down(wxEVT_SPIN_DOWN, arrows->GetId());
  down.SetEventObject(arrows);
  arrows->GetEventHandler()->ProcessEvent(down);
  const auto* lower = static_cast<wxTextCtrl*>(page.controlWindow(1018));
  const auto* upper = static_cast<wxTextCtrl*>(page.controlWindow(1020));
  return lower->GetValue() == "1" && upper->GetValue() == "1" && !ignore->IsEnabled() && !ignore->GetValue();
}

class ShotApp : public wxApp {
 public:
  bool OnInit() override {
    const wxString tabs[] = {"ms", "msms", "time", "peaks"};
    if (argc != 3) return false;
    for (int tab = 0; tab < 4; ++tab) {
      if (argv[2] == tabs[tab]) tab_ = tab;
    }
    if (tab_ < 0) return false;
    file_ = argv[1];
    wxInitAllImageHandlers();
    CallAfter([this] {
      showSheet();
      ExitMainLoop();
    });
    return true;
  }

 private:
  void showSheet() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
    {
      state_->ms.halfWidth = 0.25;
      state_->ms.aggregation = raxoAggregationMethodSum;
      state_->defaultCharges = {2};
      state_->ignoreSingly = true;
      com::ComPtr<IProcessingOptions> options = propstest::FakeProcessingOptions::make(state_);
      CLSID clsid{};
      com::ComPtr<IProcOptsSheet> sheet;
      if (SUCCEEDED(CLSIDFromProgID(L"RAXOProps.ProcOptsSheet", &clsid))) {
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IProcOptsSheet, sheet.putVoid());
      }
      if (sheet) {
        runner_.onOpen([this](raxoprops::PropertyFrameWindow& window) { watch(window); });
        raxoprops::setDesktop(plat::ui::UiPorts{&box_}, &runner_);
        BSTR caption = SysAllocString(L"Options of the run");
        const HRESULT hr = sheet->ShowStdModalDialog(caption, options.get());
        SysFreeString(caption);
        raxoprops::setDesktop(plat::ui::UiPorts{}, nullptr);
        if (FAILED(hr) || shots_ == 0) gResult = 1;
      }
    }
    CoUninitialize();
  }

  // Shoots the frame after its first paint, then cancels it.
  void watch(raxoprops::PropertyFrameWindow& window) {
    if (tab_ != 0) window.tabs()->SetSelection(tab_);  // as a click on the tab: the frame shows that page
    window.Bind(wxEVT_PAINT, [this, &window](wxPaintEvent& event) {
      event.Skip();
      if (pending_ || shots_ != 0) return;
      pending_ = true;
      window.CallAfter([this, &window] { shoot(window); });
    });
  }

  void shoot(raxoprops::PropertyFrameWindow& window) {
    ++shots_;
    // Let the toolkit lay out and draw every control before the screen is copied.
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    if (!testsupport::saveScreenshot(window, file_)) {
      gResult = 2;
    } else {
      const bool right = tab_ == 0 ? showsTheMsPage(window) : tab_ == 1 ? showsTheMsmsPage(window)
                                                                         : showsThePage(window, tab_);
      gResult = !right ? 3 : !laidOutWithoutFaults(window) ? 5 : 0;
      if (gResult == 0 && tab_ == 1 && !secondChoiceFits(window)) gResult = 5;
    }
    if (gResult == 0 && tab_ < 2 && !editsReachTheOptions(window)) gResult = 4;
    if (gResult == 0 && tab_ == 1 && !arrowsKeepIgnoreSinglyOutOfReach(*window.pageWindow())) gResult = 6;
    window.press(wxID_CANCEL);
  }

  // A number typed into the page's first edit and Apply pressed: the options object has it.
  bool editsReachTheOptions(raxoprops::PropertyFrameWindow& window) {
    const int edit = tab_ == 0 ? 1004 : 1011;  // the minimum peak count
    static_cast<wxTextCtrl*>(window.pageWindow()->controlWindow(edit))->SetValue("7");
    window.press(wxID_APPLY);
    const propstest::FakeLevel& level = tab_ == 0 ? state_->ms : state_->msms;
    return level.minPeakCount == 7 && state_->writes.size() > 1;
  }

  wxString file_;
  int tab_ = -1;
  std::shared_ptr<propstest::FakeOptionsState> state_ = std::make_shared<propstest::FakeOptionsState>();
  raxoprops::WxMessageBox box_;
  raxoprops::WxFrameRunner runner_;
  int shots_ = 0;
  bool pending_ = false;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ShotApp);

int main(int argc, char** argv) {
  wxEntry(argc, argv);
  return gResult;
}
