#pragma once
// Everything that lives as long as the wizard, without its windows: the preferences, the login
// session, the engine with its monitors, the job lock, the pending file name, the main window's
// receiver of server messages and the update checker. It is the start-up's and the file road's
// host (WizardStartup, FileProcessor) and carries out the application's commands; the desktop
// reaches it through the context's ports, the main window through ApplicationFrame and the
// preferences sheet through PreferenceSheetPort.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "app/application_frame.h"
#include "preferences/application_profile.h"
#include "job/engine_host.h"
#include "job/file_processor.h"
#include "app/frame_status_target.h"
#include "job/job_lock.h"
#include "preferences/preference_sheet_port.h"
#include "server/server_session.h"
#include "app/single_instance.h"
#include "app/system_program_clock.h"
#include "app/update_checker.h"
#include "app/wizard_context.h"
#include "preferences/wizard_preferences.h"
#include "app/wizard_startup.h"

namespace wizard {

class WizardApplication : public StartupHost, public FileProcessorHost {
 public:
  // Application commands.
  enum Command : int {
    kBringToFront = 104, kAlwaysOnTop = 118, kUpdatePrompt = 120, kPreferences = 182, kOpen = 57600,
    kAbout = 57664,
  };
  static constexpr int kPreferencesPage = 107;
  static constexpr int kAboutPage = 106;
  static constexpr int kUserPage = 186;
  static constexpr std::time_t kUpdateIntervalSeconds = 600;

  WizardApplication(const WizardContext& context, ApplicationFrame& frame, PreferenceSheetPort& sheet);
  ~WizardApplication() override;
  WizardApplication(const WizardApplication&) = delete;
  WizardApplication& operator=(const WizardApplication&) = delete;

  // The single-instance lock, held until shutdown releases it.
  void adoptInstance(std::unique_ptr<SingleInstance> instance) { instance_ = std::move(instance); }
  // Writes the program's path as "Exe" and runs the start-up; false ends the program.
  bool start(const std::wstring& programPath, const std::wstring& commandLineFile);
  void shutdown();

  // The road of one file (`format` -1 detects it); false when it was ignored.
  bool processFile(const std::wstring& path, int32_t format);
  // Whether the job dialog is open (a file offered now is ignored by processFile).
  bool jobRunning() const { return jobRunning_; }
  void setPendingFile(const std::wstring& name) { pendingFile_ = name; }
  const std::wstring& pendingFile() const { return pendingFile_; }
  // Command 104 after the window came to the front: processes the pending file, if any.
  void processPendingFile();
  void preferencesCommand();
  void aboutCommand();
  void toggleAlwaysOnTop();
  // The idle-time update check; posts command 120 to the frame when the user should be asked.
  void onIdle();
  // Command 120: the update dialog, or (checking in the background) the question whether to
  // see the update's page.
  void updatePrompt();

  WizardPreferences& preferences() { return preferences_; }
  ServerSession& session() { return session_; }
  // The update checker once start-up has made it, else null.
  UpdateChecker* updateChecker() { return updateChecker_.get(); }
  EngineHost& engine() { return engine_; }
  const WizardContext& context() const { return context_; }

  // StartupHost
  void loadPreferences() override;
  std::vector<int32_t> supportedFormats() const override { return preferences_.supportedFormats; }
  bool connectSession(bool& refused, std::wstring& serverText, std::wstring& reason) override;
  bool openPreferencePage(int page) override { return sheet_.open(page, true); }
  void copyCredentials() override;
  bool retrieveParameters() override;
  std::wstring currentServerUrl() const override { return preferences_.currentServerUrl(); }
  void applyAlwaysOnTop() override { frame_.setAlwaysOnTop(preferences_.alwaysOnTop != 0); }
  void postBringToFront(const std::wstring& fileName) override;
  void setDropAreaState(int32_t state) override { frame_.setDropAreaState(state); }
  int32_t startEngine() override { return static_cast<int32_t>(engine_.start()); }
  void startUpdateChecker() override;
  void savePreferences() override { preferences_.save(); }
  std::wstring preferencesProblem() const override { return preferences_.profileProblem(); }
  void releaseInstance() override { instance_.reset(); }
  void logoutSession() override;
  void stopEngine() override { engine_.stop(); }

  // FileProcessorHost
  std::wstring email() const override { return preferences_.email; }
  void openUserPage() override { sheet_.open(kUserPage, true); }
  bool runJob(const std::wstring& path, int32_t format, std::wstring& resultUrl) override;
  bool hasSearchPermission() override { return session_.checkSearchPermission(); }
  void reconnect() override { session_.reconnect(preferences_.currentServerEntry()); }
  std::wstring sessionQuery() const override;

 private:
  WizardContext context_;
  ApplicationFrame& frame_;
  PreferenceSheetPort& sheet_;
  ApplicationProfile profile_;
  SystemProgramClock clock_;
  WizardPreferences preferences_;
  mutable ServerSession session_;  // its query renews the session
  EngineHost engine_;
  JobLock jobLock_;
  std::unique_ptr<FrameStatusTarget> statusTarget_;
  std::unique_ptr<UpdateChecker> updateChecker_;
  std::unique_ptr<SingleInstance> instance_;
  std::wstring pendingFile_;
  std::time_t nextUpdateCheck_ = 0;
  bool started_ = false;
  bool jobRunning_ = false;
};

}  // namespace wizard
