/*
 * Holds the program's long-lived parts (preferences, server session, engine, update checker) and
 * connects them to the frame window and the dialogs. start() and shutdown() pass this object to
 * WizardStartup, and processFile() passes it to FileProcessor, so the steps they need are methods
 * here working on the same members. Work that must reach the window later is posted to the frame
 * as a command, with its data left in a member beforehand. The status target and the update
 * checker exist only for part of the run, which limits when some methods may be called.
 */
#include "app/wizard_application.h"

#include "app/check_update_dialog.h"
#include "app/drop_area.h"
#include "job/engine_backed_processing_job.h"
#include "preferences/maker_addresses.h"
#include "job/processing_dialog.h"
#include "job/wizard_processing_server.h"

namespace wizard {

namespace {

constexpr wchar_t kBoxCaption[] = L"Parvex Wizard";
constexpr wchar_t kUpdateQuestion[] =
    L"An update to Parvex Wizard is available from the Halvorn web site. Do you want to see details now?";

}  // namespace

WizardApplication::WizardApplication(const WizardContext& context, ApplicationFrame& frame, PreferenceSheetPort& sheet)
    : context_(context), frame_(frame), sheet_(sheet), session_(context), engine_(context.log) {
  preferences_.log = context_.log;
}

WizardApplication::~WizardApplication() {
  if (started_) shutdown();
}

bool WizardApplication::start(const std::wstring& programPath, const std::wstring& commandLineFile) {
  started_ = true;
  // The whole path: a part of it would name another program.
  profile_.writeString(L"", L"Exe", programPath);
  // Made before the startup runs, because retrieveParameters() uses the target without a null
  // check.
  statusTarget_ = std::make_unique<FrameStatusTarget>([this](const std::wstring& text) { frame_.setStatusText(text); });
  return WizardStartup(context_, *this).run(commandLineFile);
}

void WizardApplication::shutdown() {
  if (!started_) return;
  // Cleared first, so that a second call, the destructor's included, does nothing.
  started_ = false;
  WizardStartup(context_, *this).shutdown();
}

void WizardApplication::loadPreferences() {
  // The defaults go in before load(), so that what is loaded has the last word.
  preferences_.setDefaults(kGroupAll);
  preferences_.load();
  preferences_.log = context_.log;
}

// The three outputs are set only on failure; `refused` tells a rejected login from any other
// reason the connection failed.
bool WizardApplication::connectSession(bool& refused, std::wstring& serverText, std::wstring& reason) {
  ServerEntry& entry = preferences_.currentServerEntry();
  if (session_.reconnect(entry)) return true;
  refused = session_.failureKind() == ServerSession::kLoginRefused;
  serverText = entry.url();
  reason = session_.errorText();
  return false;
}

void WizardApplication::copyCredentials() {
  // The session's entry holds what the user typed at the login, which the preferences' entry
  // would overwrite with the stored values.
  const ServerEntry* entry = session_.server() != nullptr ? session_.server() : preferences_.currentServer.get();
  if (entry == nullptr) return;
  preferences_.securityUser = entry->userName();
  preferences_.securityPassword = entry->password();
}

// May be called only between start() and logoutSession(), while statusTarget_ exists.
bool WizardApplication::retrieveParameters() {
  return !isRequestError(preferences_.retrieveServerParameters(statusTarget_->target(), &session_, &context_.ui));
}

void WizardApplication::postBringToFront(const std::wstring& fileName) {
  // Stored before the command is posted, so the name is in place when processPendingFile() looks
  // for it. An empty name means there is no file to process.
  pendingFile_ = fileName;
  frame_.postCommand(kBringToFront);
}

void WizardApplication::startUpdateChecker() {
  updateChecker_ = std::make_unique<UpdateChecker>(profile_, L"Wizard", clock_, MakerAddresses::load(profile_).updateServer);
  // The first look is due as soon as the clock passes this moment, rather than a whole
  // kUpdateIntervalSeconds later.
  nextUpdateCheck_ = clock_.now();
}

void WizardApplication::logoutSession() {
  statusTarget_.reset();
  // Destroying the checker saves its settings. onIdle() and updatePrompt() test for null, so they
  // do nothing from here on.
  updateChecker_.reset();
  session_.logout();
}

bool WizardApplication::processFile(const std::wstring& path, int32_t format) {
  FileProcessor processor(context_, *this, jobLock_, MakerAddresses::load(profile_).defaultServerHost);
  return processor.process(path, format);
}

void WizardApplication::processPendingFile() {
  if (!pendingFile_.empty()) processFile(pendingFile_, -1);
}

// Runs one file through the modal dialog, which drives the job and the server. `resultUrl` is
// written only when the dialog ends with Ok.
bool WizardApplication::runJob(const std::wstring& path, int32_t format, std::wstring& resultUrl) {
  EngineBackedProcessingJob job(context_.log, engine_.engine(), &preferences_, engine_.progressSink());
  WizardProcessingServer server(context_, preferences_, session_);
  ProcessingDialog dialog(context_, job, server, path, format);
  // Clears jobRunning_ on every way out, an exception included. Declared after the dialog, it is
  // destroyed before it.
  struct Running {
    bool& flag;
    explicit Running(bool& running) : flag(running) { flag = true; }
    ~Running() { flag = false; }
  } running(jobRunning_);
  if (context_.ui.runModal(dialog) != plat::ui::kResultOk) return false;
  resultUrl = dialog.resultUrl();
  return true;
}

std::wstring WizardApplication::sessionQuery() const { return session_.sessionQuery(true); }

void WizardApplication::preferencesCommand() {
  WizardPreferences backup;
  // The sheet works on the live preferences, so a full copy is taken first and put back unless the
  // sheet reports success.
  backup.copyFrom(preferences_, kGroupAll);
  if (sheet_.open(kPreferencesPage, false)) return;
  preferences_.copyFrom(backup, kGroupAll);
  // The current server's entry follows the restored address and HTTP settings.
  if (preferences_.currentServer) preferences_.selectServer(preferences_.currentServerIndex);
}

void WizardApplication::aboutCommand() { sheet_.open(kAboutPage, false); }

void WizardApplication::toggleAlwaysOnTop() {
  preferences_.alwaysOnTop = preferences_.alwaysOnTop != 0 ? 0 : 1;
  applyAlwaysOnTop();
}

void WizardApplication::onIdle() {
  if (!updateChecker_ || clock_.now() <= nextUpdateCheck_) return;
  // Moved on before the check is made, so a failed or slow check is not repeated at each idle
  // call.
  nextUpdateCheck_ += kUpdateIntervalSeconds;
  if (!updateChecker_->isDue()) return;
  // With the background setting on, the server is asked first and the user is disturbed only if an
  // update address came back. Otherwise the prompt is posted without asking, and the dialog in
  // updatePrompt() takes over.
  if (updateChecker_->background() && (!updateChecker_->checkNow(&context_.ui) || updateChecker_->updateUrl().empty()))
    return;
  frame_.postCommand(kUpdatePrompt);
}

void WizardApplication::updatePrompt() {
  // The prompt arrives as a posted command, and logoutSession() may have removed the checker in
  // the meantime.
  if (!updateChecker_) return;
  if (!updateChecker_->background()) {
    CheckUpdateDialog dialog(*updateChecker_, context_);
    context_.ui.runModal(dialog);
    return;
  }
  if (context_.ui.message(kUpdateQuestion, kBoxCaption, plat::ui::MessageIcon::Question,
                          plat::ui::MessageButtons::YesNo) == plat::ui::kAnswerYes)
    context_.ui.openInBrowser(updateChecker_->updateUrl());
}

}  // namespace wizard
