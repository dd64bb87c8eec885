#pragma once
// The application's start-up after its main window exists, and its shutdown, in the fixed
// order of the program: preferences, the supported-format check, the login loop, the
// parameter loop, the job of a command-line file, the engine, the update checker; and on the
// way out the preferences saved, the session logged out and the engine released. What each
// step does lives in the application (preferences, session, engine): this class owns only the
// order and the user's choices, through StartupHost.

#include <cstdint>
#include <string>
#include <vector>

#include "app/wizard_context.h"

namespace wizard {

class StartupHost {
 public:
  virtual ~StartupHost() = default;
  // Preference defaults (asking the engine for its formats), then the stored preferences.
  virtual void loadPreferences() = 0;
  // The registry's failure met by the last loadPreferences or savePreferences, as the store
  // tells it (file and line of a damaged hive); empty when there was none.
  virtual std::wstring preferencesProblem() const = 0;
  virtual std::vector<int32_t> supportedFormats() const = 0;
  // Connects the session to the current server entry. On failure, `refused` tells whether the
  // server refused the login, with the entry's address text and the session's reason.
  virtual bool connectSession(bool& refused, std::wstring& serverText, std::wstring& reason) = 0;
  // The preferences sheet on one page alone (109 server, 186 user); false on Cancel.
  virtual bool openPreferencePage(int page) = 0;
  // Copies the logged-in entry's user name and password into the preferences.
  virtual void copyCredentials() = 0;
  virtual bool retrieveParameters() = 0;
  virtual std::wstring currentServerUrl() const = 0;
  virtual void applyAlwaysOnTop() = 0;
  // Command 104 posted to the main window with `fileName` as the pending name.
  virtual void postBringToFront(const std::wstring& fileName) = 0;
  virtual void setDropAreaState(int32_t state) = 0;
  // 0 when the engine and its monitors started.
  virtual int32_t startEngine() = 0;
  virtual void startUpdateChecker() = 0;

  // Shutdown steps.
  virtual void savePreferences() = 0;
  virtual void releaseInstance() = 0;
  virtual void logoutSession() = 0;
  virtual void stopEngine() = 0;
};

class WizardStartup {
 public:
  static constexpr int kServerPage = 109;

  WizardStartup(const WizardContext& context, StartupHost& host) : context_(context), host_(host) {}

  // Start-up from the preferences on; false ends the program. `commandLineFile` may be empty.
  bool run(const std::wstring& commandLineFile);
  // Shutdown in the program's order.
  void shutdown();

 private:
  bool login();
  bool retrieveParameters();
  // Shows the preferences' registry problem, when there is one, after `lead`.
  void reportPreferencesProblem(const wchar_t* lead) const;

  WizardContext context_;
  StartupHost& host_;
};

}  // namespace wizard
