#pragma once
// The wizard program with a person's keyboard on its display (XTEST): the fixture of the program
// tests that press keys, with the steps they share. Include it after the wizard's headers (X11's
// macros would clash with their names). Tests skip where XTEST is missing.

#include <memory>
#include <string>

#include "wizard_run.h"
#include "x_keyboard.h"

namespace wiztest {

class WizardWithKeyboard : public PeerWizardTest {
 protected:
  void SetUp() override {
    PeerWizardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    keyboard_ = std::make_unique<testsupport::XKeyboard>(display_.display());
    if (!keyboard_->available()) GTEST_SKIP() << "no keyboard for tests (libXtst or the XTEST extension is missing)";
  }

  // The main window once the wizard listens and shows it; 0 when it did not within a minute.
  Window mainWindow() {
    Window frame = 0;
    waitFor(
        [&] {
          return std::filesystem::exists(run_->handOverSocket()) && (frame = keyboard_->find("Parvex Wizard", false));
        },
        std::chrono::seconds(60));
    return frame;
  }

  // Presses `key` with `modifier` (0: none) in `window`, then `next` (0: none) where the focus
  // is, again until a window titled `title` owned by another shows (keys pressed before a
  // window takes them do nothing); that window, or 0.
  Window pressUntilShown(Window window, KeySym modifier, KeySym key, KeySym next, const std::string& title) {
    Window shown = 0;
    for (int tries = 0; window != 0 && shown == 0 && tries < 30; ++tries) {
      keyboard_->pressWith(window, key, modifier);
      if (next != 0) keyboard_->typeWith(next, 0);
      waitFor([&] { return (shown = keyboard_->find(title, true)) != 0; }, std::chrono::seconds(2));
    }
    return shown;
  }

  std::unique_ptr<testsupport::XKeyboard> keyboard_;
};

}  // namespace wiztest
