#pragma once
// The shell's "open" of an address: runs `xdg-open`, or the command named in the profile's
// "Settings"/"OpenCommand", through posix_spawn with the address as its one argument (no
// shell, so the address can never become a command).

#include <sys/types.h>

#include <string>

#include "platform/ui/browser_port.h"

namespace wizard {

class ShellBrowser : public plat::ui::BrowserPort {
 public:
  static constexpr const char* kDefaultCommand = "xdg-open";

  explicit ShellBrowser(std::string command) : command_(command.empty() ? kDefaultCommand : std::move(command)) {}

  // Starts the command and reaps it on a thread of its own; false when it could not start.
  bool open(const std::wstring& address) override;
  // Starts the command; its process id, or -1. The caller reaps it.
  pid_t spawn(const std::wstring& address) const;

 private:
  std::string command_;
};

}  // namespace wizard
