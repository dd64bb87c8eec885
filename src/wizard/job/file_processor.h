#pragma once
// The application's road for one file (dropped, opened, named on the command line or handed
// over by a second start): the e-mail check for the public server, the job lock, the drop-area
// state, the job dialog, and opening the result page in the browser (or, where that fails,
// showing its address). What it needs of the application (preferences, session, user page,
// the dialog) comes through FileProcessorHost.

#include <cstdint>
#include <string>

#include "job/job_lock.h"
#include "app/wizard_context.h"

namespace wizard {

class FileProcessorHost {
 public:
  virtual ~FileProcessorHost() = default;
  virtual std::wstring currentServerUrl() const = 0;
  virtual std::wstring email() const = 0;
  // The user-identification page alone; the e-mail may have changed afterwards.
  virtual void openUserPage() = 0;
  // Shows the job dialog for `path` modally; true with `resultUrl` when the search succeeded.
  virtual bool runJob(const std::wstring& path, int32_t format, std::wstring& resultUrl) = 0;
  virtual bool hasSearchPermission() = 0;
  virtual void reconnect() = 0;
  virtual std::wstring sessionQuery() const = 0;
  virtual void setDropAreaState(int32_t state) = 0;
};

class FileProcessor {
 public:
  static constexpr int kJobLockWaitMs = 100;

  // `publicServerHost`: the host of the maker's public search server (lower case).
  FileProcessor(const WizardContext& context, FileProcessorHost& host, JobLock& lock, std::wstring publicServerHost)
      : context_(context), host_(host), lock_(lock), publicServerHost_(std::move(publicServerHost)) {}

  // Processes `path` (`format` -1 detects it); false when the file was ignored (e-mail still
  // missing for the public server, or a job already running).
  bool process(const std::wstring& path, int32_t format);

 private:
  bool emailReady();
  // The browser did not open the result: the user is shown the whole `address` to copy
  // (ResultAddressDialog), the log gets `page` (the address without the session) and why.
  void reportUnopenedPage(const std::wstring& page, const std::wstring& address);

  WizardContext context_;
  FileProcessorHost& host_;
  JobLock& lock_;
  std::wstring publicServerHost_;
};

}  // namespace wizard
