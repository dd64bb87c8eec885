#pragma once

#include <string>

namespace plat {
namespace ui {

// Opens an address in the user's default browser; false when that could not be started.
class BrowserPort {
 public:
  virtual ~BrowserPort() = default;
  virtual bool open(const std::wstring& address) = 0;
};

}  // namespace ui
}  // namespace plat
