#include "property_sheet_window.h"

#include <wx/button.h>
#include <wx/listbook.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "dialog_owner.h"
#include "page_layout.h"
#include "screen_room.h"

namespace wizard {

namespace {

// The room a tab takes beyond its caption's text (the tab's padding and frame).
constexpr int kTabPadding = 32;

}  // namespace

PropertySheetWindow::PropertySheetWindow(wxWindow* parent, plat::ui::PropertySheetModel& sheet)
    : wxDialog(parent, wxID_ANY, wxString(sheet.caption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | stayAboveMainWindow()),
      sheet_(sheet) {
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  // Enter in a field of a page confirms the sheet, as in every other dialog.
  ok->SetDefault();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, 8);
  buttons->Add(cancel, 0);
  auto* layout = new wxBoxSizer(wxVERTICAL);
  layout->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizer(layout);
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(plat::ui::kIdOk); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(plat::ui::kIdCancel); });
  focusInSight_ = std::make_unique<FocusInSight>(*this, [this]() -> ScrolledPanel* {
    const int active = sheet_.activeIndex();
    return active >= 0 && active < static_cast<int>(views_.size()) ? views_[active] : nullptr;
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { press(plat::ui::kIdCancel); });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
    press(plat::ui::kIdCancel);
  });
}

void PropertySheetWindow::createNotebook() {
  // Every page's caption stays in sight: when the captions side by side are wider than a page,
  // they stand in a list beside the pages (GTK's tabs would scroll, or turn their text on its
  // side when placed beside the pages).
  int across = 0;
  for (int index = 0; index < sheet_.pageCount(); ++index)
    across += GetTextExtent(wxString(sheet_.page(index).caption())).x + kTabPadding;
  const bool listed = across > kPageWidth;
  if (listed) {
    notebook_ = new wxListbook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_LEFT);
  } else {
    notebook_ = new wxNotebook(this, wxID_ANY);
  }
  GetSizer()->Insert(0, notebook_, 1, wxEXPAND | wxALL, 8);
  notebook_->Bind(listed ? wxEVT_LISTBOOK_PAGE_CHANGING : wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
    // The model decides; the tab follows it once this event is over.
    const int index = event.GetSelection();
    event.Veto();
    CallAfter([this, index] { chooseTab(index); });
  });
}

void PropertySheetWindow::start() {
  sheet_.open();
  createNotebook();
  addPages();
  sync();
  GetSizer()->SetSizeHints(this);
  boundPages();
  // The sheet opens with the focus where its first page names (none named: GTK's choice).
  focusRefusal();
}

void PropertySheetWindow::boundPages() {
  // The pages get the room the screen leaves beside the tabs and below them the buttons; a page
  // larger than that scrolls, so that the sheet and its buttons stay on the screen.
  wxSize largest(0, 0);
  for (const PageView* view : views_) largest.IncTo(view->GetMinSize());
  // What the sheet takes beside and below its pages (the tabs, the buttons, the borders), from
  // the sizes asked for: the window's own size may not have followed yet.
  const wxSize around = GetSizer()->CalcMin() - largest;
  const wxSize room = clientRoom(*this) - around;
  bool changed = false;
  for (PageView* view : views_) changed = view->setRoom(room) || changed;
  if (changed) GetSizer()->SetSizeHints(this);
}

void PropertySheetWindow::addPages() {
  for (int index = 0; index < sheet_.pageCount(); ++index) {
    plat::ui::PropertyPageModel& page = sheet_.page(index);
    auto* view = new PageView(notebook_, page, [this] { sync(); });
    views_.push_back(view);
    notebook_->AddPage(view, wxString(page.caption()));
  }
}

void PropertySheetWindow::chooseTab(int index) {
  const bool left = sheet_.selectPage(index);
  sync();
  if (!left) focusRefusal();
}

void PropertySheetWindow::press(int id) {
  sheet_.click(id);
  sync();
  if (!sheet_.ended()) focusRefusal();
}

void PropertySheetWindow::focusRefusal() {
  const int active = sheet_.activeIndex();
  if (active >= 0 && active < static_cast<int>(views_.size())) views_[active]->focusPageControl();
}

void PropertySheetWindow::sync() {
  SetTitle(wxString(sheet_.caption()));
  const int active = sheet_.activeIndex();
  if (notebook_ != nullptr && active >= 0 && active < static_cast<int>(views_.size())) {
    if (notebook_->GetSelection() != active) notebook_->ChangeSelection(active);
    // A page that grew for a text it was given (the About page's, at a large font) gets its room.
    if (views_[active]->sync() && GetSizer() != nullptr) GetSizer()->SetSizeHints(this);
  }
  if (sheet_.ended()) loop_.end();
}

int PropertySheetWindow::runModal() {
  start();
  if (!sheet_.ended()) loop_.runShown(*this);
  return sheet_.result();
}

bool runSheetDialog(wxWindow* parent, plat::ui::DialogModel& dialog, int& result) {
  auto* sheet = dynamic_cast<plat::ui::PropertySheetModel*>(&dialog);
  if (sheet == nullptr) return false;
  PropertySheetWindow window(parent, *sheet);
  result = window.runModal();
  return true;
}

}  // namespace wizard
