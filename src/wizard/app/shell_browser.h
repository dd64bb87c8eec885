#pragma once
// The shell's "open" of an address: runs `xdg-open`, or the command named in the profile's
// "Settings"/"OpenCommand", through posix_spawn with the address as its one argument (no
// shell, so the address can never become a command). The open fails when the command cannot
// be started or ends unsuccessfully within kSettleMs (xdg-open finding no browser); the
// reason is kept for the log.

#include <sys/types.h>

#include <string>

#include "platform/ui/browser_port.h"

namespace wizard {

class ShellBrowser : public plat::ui::BrowserPort {
 public:
  static constexpr const char* kDefaultCommand = "xdg-open";
  static constexpr int kSettleMs = 1500;

  explicit ShellBrowser(std::string command) : command_(command.empty() ? kDefaultCommand : std::move(command)) {}

  // Starts the command and reaps it on a thread of its own; false when it could not start or
  // failed at once.
  bool open(const std::wstring& address) override;
  std::wstring failureReason() const override { return failure_; }
  // Starts the command; its process id, or -1. The caller reaps it.
  pid_t spawn(const std::wstring& address) const;

 private:
  // As spawn, with the error number of a failed start in `error`.
  pid_t start(const std::wstring& address, int& error) const;

  std::string command_;
  std::wstring failure_;  // why the last open failed
};

}  // namespace wizard
