#pragma once
// Scripted stand-ins for the desktop in the wizard tests: a message box that records what it
// shows and answers from a list, a counting wait cursor, a browser that records addresses, and
// a dialog runner that plays a script per dialog. The progress dialog's default script fires
// its timers as the clock would for a request that ends before the dialog shows: the start
// timer, then (once the worker has finished, within 30 s) the completion timer.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_ports.h"
#include "server/request_progress_dialog.h"
#include "server/request_wait_dialog.h"
#include "app/wizard_context.h"

namespace wiztest {

struct ShownMessage {
  std::wstring text;
  std::wstring caption;
  plat::ui::MessageIcon icon;
  plat::ui::MessageButtons buttons;
};

class ScriptedMessageBox : public plat::ui::MessageBoxPort {
 public:
  std::vector<ShownMessage> shown;
  std::vector<int> answers;  // taken in order; when none are left, the first button

  int show(const std::wstring& text, const std::wstring& caption, plat::ui::MessageIcon icon,
           plat::ui::MessageButtons buttons) override {
    shown.push_back(ShownMessage{text, caption, icon, buttons});
    if (next_ < answers.size()) return answers[next_++];
    return buttons == plat::ui::MessageButtons::YesNo ? plat::ui::kAnswerYes : plat::ui::kAnswerOk;
  }

 private:
  std::size_t next_ = 0;
};

class CountingWaitCursor : public plat::ui::WaitCursorPort {
 public:
  int begun = 0;
  int depth = 0;
  void begin() override {
    ++begun;
    ++depth;
  }
  void end() override { --depth; }
};

class RecordingBrowser : public plat::ui::BrowserPort {
 public:
  std::vector<std::wstring> opened;
  std::wstring failure;  // when set, every open fails for this reason
  bool open(const std::wstring& address) override {
    opened.push_back(address);
    return failure.empty();
  }
  std::wstring failureReason() const override { return failure; }
};

// Fires the progress dialog's timers for a request that ends within 1.5 s.
inline void finishQuickly(plat::ui::DialogModel& dialog) {
  if (auto* wait = dynamic_cast<wizard::RequestWaitDialog*>(&dialog)) {
    if (wait->waitForRequest(std::chrono::seconds(30))) wait->tick(wizard::RequestWaitDialog::kPollTimer);
    return;
  }
  auto& progress = dynamic_cast<wizard::RequestProgressDialog&>(dialog);
  progress.tick(wizard::RequestProgressDialog::kStartTimer);
  if (!progress.waitForWorker(std::chrono::seconds(30))) return;
  progress.tick(wizard::RequestProgressDialog::kPollTimer);
}

class ScriptedDialogRunner : public plat::ui::DialogRunner {
 public:
  using Script = std::function<void(plat::ui::DialogModel&)>;
  std::map<int, Script> scripts;  // by template id; a dialog without a script is cancelled
  std::vector<int> shown;         // template ids in the order they ran
  std::vector<std::wstring> captionsBeforeOpen;  // each dialog's caption as it was handed over

  ScriptedDialogRunner() { scripts[wizard::RequestProgressDialog::kTemplateId] = finishQuickly; }

  int runModal(plat::ui::DialogModel& dialog) override {
    shown.push_back(dialog.templateId());
    captionsBeforeOpen.push_back(dialog.caption());
    dialog.open();
    const auto script = scripts.find(dialog.templateId());
    if (script != scripts.end()) script->second(dialog);
    if (!dialog.ended()) dialog.endDialog(plat::ui::kResultCancel);
    return dialog.result();
  }

  int count(int templateId) const {
    int n = 0;
    for (int id : shown) n += id == templateId ? 1 : 0;
    return n;
  }
};

// The value of header `name` of the `nth` (from 0) request logged by a peer as
// "REQUEST <requestLine>"; empty when there is no such request or header.
inline std::string requestHeader(const std::string& peerLog, const std::string& requestLine, const std::string& name,
                                 int nth = 0) {
  std::size_t at = std::string::npos;
  for (int i = 0; i <= nth; ++i) {
    at = peerLog.find("REQUEST " + requestLine + "\n", at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return std::string();
  }
  const std::size_t end = peerLog.find("\nEND\n", at);
  const std::size_t header = peerLog.find("\n" + name + ": ", at);
  if (header == std::string::npos || header > end) return std::string();
  const std::size_t begin = header + name.size() + 3;
  return peerLog.substr(begin, peerLog.find('\n', begin) - begin);
}

// How often `peerLog` holds the line start `marker` ("ACTION login ", "REQUEST ").
inline int countInPeerLog(const std::string& peerLog, const std::string& marker) {
  int n = 0;
  for (std::size_t at = peerLog.find(marker); at != std::string::npos; at = peerLog.find(marker, at + 1)) ++n;
  return n;
}

// The scripted desktop with a main window, and a context that uses it with a fresh log.
struct ScriptedDesktop {
  ScriptedMessageBox messages;
  CountingWaitCursor cursor;
  RecordingBrowser browser;
  ScriptedDialogRunner dialogs;

  wizard::WizardContext context(bool mainWindow = true) {
    wizard::WizardContext made;
    made.log = std::make_shared<wizard::ApplicationLog>();
    made.ui.messageBox = &messages;
    made.ui.waitCursor = &cursor;
    made.ui.browser = &browser;
    made.ui.dialogs = &dialogs;
    made.ui.mainWindow = mainWindow;
    return made;
  }
};

}  // namespace wiztest
