#pragma once

#include <string>

namespace plat {
namespace ui {

// Opens an address in the user's default browser; false when that could not be started.
class BrowserPort {
 public:
  virtual ~BrowserPort() = default;
  virtual bool open(const std::wstring& address) = 0;
  // Why the last open failed, in a few words for the log; empty when it did not or none is known.
  virtual std::wstring failureReason() const { return std::wstring(); }
};

}  // namespace ui
}  // namespace plat
