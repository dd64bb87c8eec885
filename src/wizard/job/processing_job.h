#pragma once
// What the processing dialog needs of one job: the engine side (opening the data source, peak
// picking and its progress, the peaks) and the server side (the session's permission, the
// server's version, making the search request). The wizard's engine job and preferences
// implement them; tests use fakes. Every HRESULT-like result is 0 for success or a job or
// server-request code (job_error_text.h).

#include <cstdint>
#include <memory>
#include <string>

#include "server/search_peak_list.h"
#include "server/server_message_target.h"
#include "server/server_request.h"

namespace wizard {

class ProcessingEngineJob {
 public:
  virtual ~ProcessingEngineJob() = default;

  // Attaches to the engine and the preferences and opens `path` with `format` (-1 detects).
  virtual int32_t open(const std::wstring& path, int32_t format) = 0;
  virtual std::wstring sampleName() const = 0;
  virtual std::wstring sampleId() const = 0;
  // False for a text peak list that the job read itself: it has its peaks already.
  virtual bool openedByEngine() const = 0;
  // Throws std::exception (a COM error of the engine) when the engine fails.
  virtual int32_t startPeakPicking() = 0;
  // The peak-list collection's status: 0 running, 1 completed, 2 cancelled, 3 error; -1 none.
  virtual int32_t peakPickingStatus() const = 0;
  virtual bool progressFinished() const = 0;
  virtual std::wstring progressMessage() const = 0;
  virtual int32_t progressPercent() const = 0;
  virtual void stopProgress() = 0;
  // The engine's description of its failure (status 3).
  virtual std::wstring lastErrorDescription() = 0;
  virtual void cancelProcessing() = 0;
  // Copies the peaks into peaks(); throws std::exception when the engine fails.
  virtual void collectPeaks() = 0;
  virtual SearchPeakList& peaks() = 0;
  // Marks the peaks that match a stop mass; the number marked.
  virtual int32_t removeStopMasses() = 0;
  virtual void closeDataSource() = 0;
};

class ProcessingServer {
 public:
  virtual ~ProcessingServer() = default;

  // The session holds the search permission, or was reconnected; else false with `reason`.
  virtual bool ensureSearchPermission(std::wstring& reason) = 0;
  // The current server is at least version 2.1 (negative charge states).
  virtual bool acceptsNegativeIons() = 0;
  virtual std::wstring serverUrl() const = 0;
  // The search of `peaks` titled `title`, reporting to `target`.
  virtual std::shared_ptr<ServerRequest> makeSubmission(const std::wstring& title, const SearchPeakList& peaks,
                                                        std::shared_ptr<ServerMessageTarget> target) = 0;
};

}  // namespace wizard
