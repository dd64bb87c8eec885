#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preferences/application_profile.h"
#include "app/program_clock.h"
#include "platform/ui/ui_ports.h"

namespace wizard {

// Asks the maker's update server whether a newer wizard exists, on the schedule the user
// chose. Its settings are the profile's section "Update": "Interval" (a string),
// "BackGround" (an integer) and "LastCheck" (a string "dd-mm-yyyy"). They are saved when the
// checker ends and after every successful check.
//
// Times are civil seconds: seconds from 1970-01-01 00:00 of a date and time without a zone
// (the last check is a local date or a UTC time, as the check found it).
class UpdateChecker {
 public:
  // 30 December 1899, midnight: the last check of an unreadable "LastCheck".
  static constexpr int64_t kZeroDate = -2209161600LL;
  static constexpr const wchar_t* kDefaultInterval = L"1 month";

  // Loads the settings; `updateServer` is the server's address without a trailing "/".
  UpdateChecker(const ApplicationProfile& profile, const std::wstring& productName, const ProgramClock& clock,
                const std::wstring& updateServer);
  ~UpdateChecker();
  UpdateChecker(const UpdateChecker&) = delete;
  UpdateChecker& operator=(const UpdateChecker&) = delete;

  void save() const;
  // Whether the interval has passed since the last check; "Never" is never due. An unknown
  // interval becomes the default first.
  bool isDue();
  // Asks the update server; true when it answered (the last check then moves to now). The
  // request is bounded as a whole by the check's time-out. With `ui` and a main window it runs
  // on a worker thread under the wait dialog, so the windows stay responsive and Cancel (or
  // the program ending) stops it within about a second; otherwise on the calling thread.
  bool checkNow(const plat::ui::UiPorts* ui = nullptr);
  // The last check becomes now ("Remind me later").
  void markChecked();

  const std::vector<std::wstring>& intervalChoices() const { return intervalChoices_; }
  const std::wstring& interval() const { return interval_; }
  void setInterval(const std::wstring& interval) { interval_ = interval; }
  bool background() const { return background_; }
  void setBackground(bool background) { background_ = background; }
  const std::wstring& updateUrl() const { return updateUrl_; }
  const std::wstring& errorText() const { return errorText_; }
  int64_t lastCheck() const { return lastCheck_; }
  const std::wstring& programVersion() const { return programVersion_; }

 private:
  void loadLastCheck();
  int64_t programFileDate() const;

  std::vector<std::wstring> intervalChoices_;
  std::wstring interval_;
  bool background_ = false;
  std::wstring productName_;
  int64_t lastCheck_ = kZeroDate;
  std::wstring programVersion_;
  std::wstring updateUrl_;
  std::wstring errorText_;
  std::wstring defaultInterval_ = kDefaultInterval;
  const ApplicationProfile& profile_;
  const ProgramClock& clock_;
  std::wstring updateServer_;
};

}  // namespace wizard
