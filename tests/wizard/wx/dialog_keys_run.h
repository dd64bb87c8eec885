#pragma once
// Dialogs typed into as a person does, with XTEST keys and clicks (the test plays the window
// manager's part, which gives the keyboard to the window the user works in). Bounded: at most
// kTicks ticks of 100 ms each. Exit status 77 when XTEST is missing.
//
// LoginKeysRun (`window_shot login_keys`): the login opens for user "bob" with a stored
// password; "secret" is typed at once, then "Change..." is clicked and "new9" typed, then
// Escape. Status 0 when "secret" replaced the password and left the user name alone, "new9"
// went into the new password, and no label or button was cut in either mode; 3 when the typed
// password went elsewhere, 4 when the new password did not get "new9", 5 when a step's window
// never showed, 6 when a text was cut (printed).
//
// SheetEnterRun (`window_shot sheet_enter`): the preferences sheet on the user page; the name
// field is clicked, "Ann" typed and Enter pressed. Status 0 when the sheet ended with OK and
// stored the name, 3 when it stayed open, 4 when it ended otherwise, 5 when a window never
// showed.

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/application_log.h"
#include "model_dialog_window.h"
#include "platform/com/runtime.h"
#include "preferences/preference_page_ids.h"
#include "preferences/prop_page_user_id.h"
#include "preferences/wizard_preferences.h"
#include "preferences/wizard_prop_sheet.h"
#include "property_sheet_window.h"
#include "server/login_dialog.h"
#include "server/server_session.h"
#include "text_faults.h"
#include "wx_dialog_runner.h"
// Last: X11's macros would clash with the names of the headers above.
#include "sheet_keys_run.h"

namespace wiztest {

inline wxSize mappedWindowSize(const std::string& title) {
  Display* display = XOpenDisplay(displayName().c_str());
  if (display == nullptr) return wxSize(0, 0);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  wxSize largest(0, 0);
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
      char* name = nullptr;
      const bool titled = XFetchName(display, children[i], &name) != 0 && name != nullptr && title == name;
      if (name != nullptr) XFree(name);
      if (titled && attributes.width * attributes.height > largest.x * largest.y)
        largest = wxSize(attributes.width, attributes.height);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return largest;
}


class LoginKeysRun {
 public:
  static constexpr int kTicks = 300;

  explicit LoginKeysRun(int& result) : result_(result), keys_(displayName()) {
    if (!keys_.available()) {
      result_ = 77;
      return;
    }
    entry_.setUserName(L"bob");
    entry_.setPassword(L"stored");
    wxTheApp->CallAfter([this] { run(); });
  }

 private:
  void run() {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { step(); });
    timer_.Start(100);
    wizard::ModelDialogWindow window(nullptr, login_, *wizard::dialogLayout(login_.templateId()));
    window_ = &window;
    window.run();
    timer_.Stop();
    window_ = nullptr;
    result_ = outcome_;
    wxTheApp->ExitMainLoop();
  }

  void type(const wchar_t* text) {
    for (const wchar_t* c = text; *c != L'\0'; ++c) keys_.typeWith(static_cast<KeySym>(*c), 0);
  }

  void cutTexts() {
    for (const std::string& fault : textFaults(window_->body())) {
      std::fprintf(stderr, "mode %d: %s\n", login_.mode(), fault.c_str());
      cut_ = true;
    }
  }

  void end(int outcome) {
    timer_.Stop();
    outcome_ = outcome;
    if (outcome != 0) {
      std::fprintf(stderr, "stage %d after %d ticks: user name \"%ls\", password \"%ls\", new password \"%ls\"\n",
                   static_cast<int>(stage_), ticks_, login_.text(wizard::LoginDialog::kUserName).c_str(),
                   login_.text(wizard::LoginDialog::kPassword).c_str(),
                   login_.text(wizard::LoginDialog::kNewPassword).c_str());
    }
    window_->click(plat::ui::kIdCancel);
  }

  void step() {
    using wizard::LoginDialog;
    if (window_ == nullptr) return;
    if (++ticks_ > kTicks) {
      return end(stage_ == kTyped ? 3 : stage_ == kTypedNew ? 4 : 5);
    }
    switch (stage_) {
      case kOpen: {
        const Window dialog = keys_.find(window_->GetTitle().utf8_string(), false);
        if (dialog == 0 || !window_->IsShownOnScreen()) return;
        keys_.focus(dialog);
        type(L"secret");
        stage_ = kTyped;
        return;
      }
      case kTyped: {
        if (login_.text(LoginDialog::kUserName) != L"bob") return end(3);
        if (login_.text(LoginDialog::kPassword) != L"secret") return;
        cutTexts();
        const wxRect place = window_->control(LoginDialog::kChange)->GetScreenRect();
        keys_.click(place.x + place.width / 2, place.y + place.height / 2);
        stage_ = kChanging;
        return;
      }
      case kChanging: {
        wxWindow* field = window_->control(LoginDialog::kNewPassword);
        if (login_.mode() != LoginDialog::kModeChangePassword || !field->IsShownOnScreen()) return;
        type(L"new9");
        stage_ = kTypedNew;
        return;
      }
      case kTypedNew:
        if (login_.text(LoginDialog::kNewPassword) != L"new9") return;
        cutTexts();
        return end(cut_ ? 6 : 0);
    }
  }

  enum Stage { kOpen, kTyped, kChanging, kTypedNew };

  int& result_;
  testsupport::XKeyboard keys_;
  wizard::WizardContext context_;
  wizard::ServerEntry entry_{L"http://parvex.test/cgi/"};
  wizard::ServerSession session_{context_};
  wizard::LoginDialog login_{session_, entry_, wizard::LoginDialog::kModeLogin};
  wizard::ModelDialogWindow* window_ = nullptr;
  wxTimer timer_;
  Stage stage_ = kOpen;
  int ticks_ = 0;
  int outcome_ = 5;
  bool cut_ = false;
};

class SheetEnterRun : public SheetKeysRun {
 public:
  explicit SheetEnterRun(int& result) : SheetKeysRun(result, wizard::kPageUserId) {}

 private:
  void step() override {
    if (++ticks_ > kTicks) return finish(stage_ == kTyped ? 3 : 5, stage_);
    switch (stage_) {
      case kOpen: {
        wxWindow* field = pageControl(wizard::PropPageUserID::kName);
        const Window sheet = keys_.find(window_->GetTitle().utf8_string(), false);
        if (field == nullptr || !field->IsShownOnScreen() || sheet == 0) return;
        keys_.focus(sheet);
        click(*field);
        stage_ = kClicked;
        return;
      }
      case kClicked: {
        wxWindow* field = pageControl(wizard::PropPageUserID::kName);
        if (wxWindow::FindFocus() != field) return;
        auto* edit = static_cast<wxTextCtrl*>(field);
        edit->SelectAll();
        for (const KeySym key : {XK_A, XK_n, XK_n, XK_Return}) keys_.typeWith(key, key == XK_A ? XK_Shift_L : 0);
        stage_ = kTyped;
        return;
      }
      case kTyped:
        if (!sheet_->ended()) return;
        if (sheet_->result() != plat::ui::kResultOk) return finish(4, stage_);
        if (preferences_.searchUserName != L"Ann") std::fprintf(stderr, "name stored: \"%ls\"\n", preferences_.searchUserName.c_str());
        return finish(preferences_.searchUserName == L"Ann" ? 0 : 4, stage_);
    }
  }

  enum Stage { kOpen, kClicked, kTyped };

  Stage stage_ = kOpen;
};

}  // namespace wiztest
