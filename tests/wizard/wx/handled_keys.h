#pragma once
// Counts the key releases the toolkit has handled in this program, for runs that type through
// XTEST and must judge what a key did only once the toolkit has handled it (a key's events come
// from the display server, and a loaded machine may deliver them late). GDK's event handler is
// wrapped while the count lives; the functions are looked up in the GTK library wxWidgets has
// loaded, and `available()` is false where one is missing.

#include <dlfcn.h>

namespace wiztest {

class HandledKeys {
 public:
  HandledKeys() {
    if (set_ == nullptr || main_ == nullptr) return;
    set_(&handle, this, nullptr);
    installed_ = true;
  }
  ~HandledKeys() {
    if (installed_) set_(reinterpret_cast<Handler*>(main_), nullptr, nullptr);
  }
  HandledKeys(const HandledKeys&) = delete;
  HandledKeys& operator=(const HandledKeys&) = delete;

  bool available() const { return installed_; }
  // The key releases handled so far.
  unsigned long released() const { return released_; }

 private:
  using Handler = void(void* event, void* data);
  using SetHandler = void(Handler* handler, void* data, void* notify);
  using MainDoEvent = void(void* event);
  static constexpr int kKeyRelease = 9;  // GDK_KEY_RELEASE

  static void handle(void* event, void* data) {
    auto* const self = static_cast<HandledKeys*>(data);
    self->main_(event);
    if (*static_cast<const int*>(event) == kKeyRelease) ++self->released_;
  }

  SetHandler* set_ = reinterpret_cast<SetHandler*>(::dlsym(RTLD_DEFAULT, "gdk_event_handler_set"));
  MainDoEvent* main_ = reinterpret_cast<MainDoEvent*>(::dlsym(RTLD_DEFAULT, "gtk_main_do_event"));
  bool installed_ = false;
  unsigned long released_ = 0;
};

}  // namespace wiztest
