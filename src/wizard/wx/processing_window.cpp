#include "processing_window.h"

#include <algorithm>

#include <vector>

#include "app/wizard_text.h"
#include "dialog_owner.h"
#include "platform/com/message_queue.h"
#include "platform/ui/fit_layout.h"
#include "screen_room.h"
#include "text_room.h"

namespace wizard {

namespace {

constexpr int kMargin = 10;
constexpr int kStatusWidth = 430;
constexpr int kStatusHeight = 16;  // one line; a longer text wraps and the dialog grows
constexpr int kProgressTop = 36;
constexpr int kButtonsTop = 64;
constexpr int kButtonHeight = 34;
constexpr int kDetailsTop = 107;
constexpr int kDetailsHeight = 104;
constexpr int kShowDetailsWidth = 110;
constexpr int kCancelLeft = 180;
constexpr int kCancelWidth = 90;

}  // namespace

ProcessingWindow::ProcessingWindow(wxWindow* parent, ProcessingDialog& model)
    : wxDialog(parent, wxID_ANY, "Parvex Wizard", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | stayAboveMainWindow()),
      model_(model), timers_([this](int id) { onTimer(id); }) {
  status_ = new wxStaticText(this, wxID_ANY, "", wxPoint(kMargin, kMargin), wxSize(kStatusWidth, kStatusHeight),
                             wxST_NO_AUTORESIZE);
  progress_ = new wxGauge(this, wxID_ANY, 100, wxPoint(kMargin, kProgressTop), wxSize(kStatusWidth, 16));
  showDetails_ = new wxButton(this, wxID_ANY, "Show Details", wxPoint(kMargin, kButtonsTop),
                              wxSize(kShowDetailsWidth, kButtonHeight));
  cancel_ = new wxButton(this, wxID_ANY, "Cancel", wxPoint(kCancelLeft, kButtonsTop), wxSize(kCancelWidth, kButtonHeight));
  details_ = new wxTextCtrl(this, wxID_ANY, "", wxPoint(kMargin, kDetailsTop), wxSize(kStatusWidth, kDetailsHeight),
                            wxTE_MULTILINE | wxTE_READONLY);
  showDetails_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { click(ProcessingDialog::kShowDetails); });
  cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { click(plat::ui::kIdCancel); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    model_.pressEscape();
    sync();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
    model_.pressEscape();
    sync();
  });
}

void ProcessingWindow::start() {
  model_.open();
  sync();
}

int ProcessingWindow::run() {
  start();
  if (!model_.ended()) loop_.runShown(*this);
  return model_.result();
}

void ProcessingWindow::click(int id) {
  model_.click(id);
  sync();
}

void ProcessingWindow::onTimer(int id) {
  com::MessageQueue::pumpPending();
  if (model_.timerActive(id)) model_.tick(id);
  sync();
}

void ProcessingWindow::showStatus(const wxString& text) {
  if (text == shownStatus_) return;
  shownStatus_ = text;
  // A long text (an error with its details) is wrapped: the status line grows by the lines it
  // needs and everything below it moves down (fitControls). A text of any length (the engine's
  // or a server's) is shown as a bounded excerpt, so the dialog stays within the screen; the
  // job logs the whole text.
  status_->SetLabel(wxString(shownExcerpt(text.ToStdWstring())));
  status_->Wrap(kStatusWidth);
}

void ProcessingWindow::fitControls() {
  // The designed places, each control given the room its text needs at the screen's font.
  wxWindow* const windows[] = {status_, progress_, showDetails_, cancel_, details_};
  const std::vector<plat::ui::Rect> designed = {
      {kMargin, kMargin, kStatusWidth, kStatusHeight},
      {kMargin, kProgressTop, kStatusWidth, 16},
      {kMargin, kButtonsTop, kShowDetailsWidth, kButtonHeight},
      {kCancelLeft, kButtonsTop, kCancelWidth, kButtonHeight},
      {kMargin, kDetailsTop, kStatusWidth, kDetailsHeight},
  };
  const wxSize status = textRoom(*status_, status_->GetLabel(), kStatusWidth);
  const wxSize showDetails = showDetails_->GetBestSize();
  const wxSize cancel = cancel_->GetBestSize();
  const std::vector<plat::ui::FitNeed> needs = {
      {status.x, status.y}, {0, 0}, {showDetails.x, showDetails.y}, {cancel.x, cancel.y}, {0, 0}};
  const plat::ui::FitResult fitted = plat::ui::fitLayout(designed, needs, model_.rect().width, model_.rect().height);
  for (std::size_t i = 0; i < designed.size(); ++i) {
    const plat::ui::Rect& place = fitted.places[i];
    const wxRect rect(place.x, place.y, place.width, place.height);
    if (windows[i]->GetRect() != rect) windows[i]->SetSize(rect);
  }
  // The width never shrinks while the dialog is open: a caption that changes (Show Details) does
  // not make it jump.
  laidOut_ = boundedClientSize(*this, wxSize(std::max(fitted.width, IsShown() ? laidOut_.x : 0), fitted.height));
}

void ProcessingWindow::sync() {
  SetTitle(wxString(model_.caption()));
  showStatus(wxString(model_.text(ProcessingDialog::kStatus)));
  const wxString tip(shownExcerpt(model_.tooltip(ProcessingDialog::kStatus)));
  if (status_->GetToolTipText() != tip) status_->SetToolTip(tip);
  const plat::ui::ControlState& bar = model_.control(ProcessingDialog::kProgressBar);
  progress_->SetRange(bar.rangeHigh - bar.rangeLow > 0 ? bar.rangeHigh - bar.rangeLow : 100);
  progress_->SetValue(bar.position - bar.rangeLow);
  showDetails_->Show(model_.isShown(ProcessingDialog::kShowDetails));
  showDetails_->SetLabel(wxString(model_.text(ProcessingDialog::kShowDetails)));
  cancel_->SetLabel(wxString(model_.text(plat::ui::kIdCancel)));
  cancel_->Enable(model_.isEnabled(plat::ui::kIdCancel));
  const wxString details(model_.text(ProcessingDialog::kDetails));
  if (details_->GetValue() != details) details_->ChangeValue(details);
  const wxString detailsTip(shownExcerpt(model_.tooltip(ProcessingDialog::kDetails)));
  if (details_->GetToolTipText() != detailsTip) details_->SetToolTip(detailsTip);
  // Collapsed, the dialog ends above the details.
  details_->Show(model_.rect().height > kDetailsTop);
  fitControls();
  if (GetClientSize() != laidOut_) SetClientSize(laidOut_);
  timers_.sync(model_);
  if (model_.ended()) loop_.end();
}

}  // namespace wizard
