#include "processing_window.h"

#include "platform/com/message_queue.h"

namespace wizard {

namespace {

constexpr int kMargin = 10;

}  // namespace

ProcessingWindow::ProcessingWindow(wxWindow* parent, ProcessingDialog& model)
    : wxDialog(parent, wxID_ANY, "Parvex Wizard"), model_(model), timers_([this](int id) { onTimer(id); }) {
  status_ = new wxStaticText(this, wxID_ANY, "", wxPoint(kMargin, kMargin), wxSize(430, 16),
                             wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  progress_ = new wxGauge(this, wxID_ANY, 100, wxPoint(kMargin, 36), wxSize(430, 16));
  showDetails_ = new wxButton(this, wxID_ANY, "Show Details", wxPoint(kMargin, 64), wxSize(110, 30));
  cancel_ = new wxButton(this, wxID_ANY, "Cancel", wxPoint(180, 64), wxSize(90, 30));
  details_ = new wxTextCtrl(this, wxID_ANY, "", wxPoint(kMargin, 107), wxSize(430, 104),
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

void ProcessingWindow::click(int id) {
  model_.click(id);
  sync();
}

void ProcessingWindow::onTimer(int id) {
  com::MessageQueue::pumpPending();
  if (model_.timerActive(id)) model_.tick(id);
  sync();
}

void ProcessingWindow::sync() {
  SetTitle(wxString(model_.caption()));
  status_->SetLabel(wxString(model_.text(ProcessingDialog::kStatus)));
  status_->SetToolTip(wxString(model_.tooltip(ProcessingDialog::kStatus)));
  const plat::ui::ControlState& bar = model_.control(ProcessingDialog::kProgressBar);
  progress_->SetRange(bar.rangeHigh - bar.rangeLow > 0 ? bar.rangeHigh - bar.rangeLow : 100);
  progress_->SetValue(bar.position - bar.rangeLow);
  showDetails_->Show(model_.isShown(ProcessingDialog::kShowDetails));
  showDetails_->SetLabel(wxString(model_.text(ProcessingDialog::kShowDetails)));
  cancel_->SetLabel(wxString(model_.text(plat::ui::kIdCancel)));
  cancel_->Enable(model_.isEnabled(plat::ui::kIdCancel));
  details_->ChangeValue(wxString(model_.text(ProcessingDialog::kDetails)));
  SetClientSize(wxSize(model_.rect().width, model_.rect().height));
  timers_.sync(model_);
  if (model_.ended() && IsModal()) EndModal(model_.result() == plat::ui::kResultOk ? wxID_OK : wxID_CANCEL);
}

}  // namespace wizard
