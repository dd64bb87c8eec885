#include "property_frame_window.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>

#include "page_templates.h"

namespace raxoprops {

namespace {

constexpr int kMargin = 7;

// The size of the pages: that of the first page's template (all four pages share it).
wxSize pageSize(atlu::PropertyFrame& frame) {
  const plat::ui::PageDialog* page = frame.container().page();
  const atlu::DialogTemplate* layout = page != nullptr ? pageTemplate(page->templateId()) : nullptr;
  if (layout == nullptr) return wxSize(0, 0);
  const plat::ui::Rect size = layout->pixelSize();
  return wxSize(size.width, size.height);
}

}  // namespace

PropertyFrameWindow::PropertyFrameWindow(wxWindow* parent, atlu::PropertyFrame& frame)
    : wxDialog(parent, wxID_ANY, wxString(frame.caption())), frame_(frame) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  tabs_ = new wxNotebook(this, wxID_ANY);
  const wxSize size = pageSize(frame);
  for (const std::wstring& title : frame.tabTitles()) {
    auto* panel = new wxPanel(tabs_, wxID_ANY);
    panel->SetMinSize(size);
    panels_.push_back(panel);
    tabs_->AddPage(panel, wxString(title));
  }
  column->Add(tabs_, 1, wxEXPAND | wxALL, kMargin);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  for (const auto& [id, label] : {std::pair<int, const char*>{wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"},
                                  {wxID_APPLY, "&Apply"}}) {
    auto* button = new wxButton(this, id, label);
    button->Bind(wxEVT_BUTTON, [this, id = id](wxCommandEvent&) { press(id); });
    buttons->Add(button, 0, wxLEFT, kMargin);
  }
  column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
  SetSizerAndFit(column);

  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    if (event.GetEventObject() != tabs_ || event.GetSelection() == frame_.selectedTab()) return;
    dropPage();  // the model of its page ends with the tab
    frame_.selectTab(event.GetSelection());
    followModel();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { press(wxID_CANCEL); });
  followModel();
}

void PropertyFrameWindow::press(int button) {
  if (button == wxID_OK) frame_.ok();
  if (button == wxID_CANCEL) frame_.cancel();
  if (button == wxID_APPLY) frame_.apply();
  if (frame_.closed()) {
    dropPage();
    if (IsModal()) EndModal(button == wxID_OK ? wxID_OK : wxID_CANCEL);
    return;
  }
  followModel();
}

void PropertyFrameWindow::followModel() {
  const int selected = frame_.selectedTab();
  if (selected >= 0 && selected < static_cast<int>(panels_.size()) && tabs_->GetSelection() != selected) {
    tabs_->ChangeSelection(selected);
  }
  showPage();
}

void PropertyFrameWindow::showPage() {
  // A page's model lives while its tab stays selected: the same tab, the same model.
  const int selected = frame_.selectedTab();
  if (page_ != nullptr && selected == pageTab_) {
    page_->sync();
    return;
  }
  dropPage();
  plat::ui::PageDialog* model = frame_.container().page();
  const atlu::DialogTemplate* layout = model != nullptr ? pageTemplate(model->templateId()) : nullptr;
  if (layout == nullptr || selected < 0 || selected >= static_cast<int>(panels_.size())) return;
  page_ = new PageWindow(panels_[selected], *model, *layout);
  pageTab_ = selected;
  growToPage();
}

void PropertyFrameWindow::growToPage() {
  // The page takes the room its controls need on this screen, which may be more than its
  // template's; the frame grows to show it whole, and never shrinks on a change of tab.
  const wxSize need = page_->GetMinSize();
  wxPanel* panel = panels_[pageTab_];
  const wxSize had = panel->GetMinSize();
  if (need.x <= had.x && need.y <= had.y) return;
  for (wxPanel* each : panels_) each->SetMinSize(wxSize(std::max(need.x, had.x), std::max(need.y, had.y)));
  tabs_->InvalidateBestSize();
  GetSizer()->SetSizeHints(this);
  Layout();
  // Grown, the frame may reach past the screen's edge: it moves back into sight.
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const wxRect now = GetScreenRect();
  const int x = std::max(area.x, std::min(now.x, area.GetRight() + 1 - now.width));
  const int y = std::max(area.y, std::min(now.y, area.GetBottom() + 1 - now.height));
  if (x != now.x || y != now.y) Move(x, y);
}

void PropertyFrameWindow::dropPage() {
  if (page_ != nullptr) page_->Destroy();
  page_ = nullptr;
  pageTab_ = -1;
}

}  // namespace raxoprops
