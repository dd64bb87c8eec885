#pragma once
// The engine side of one job, as the processing dialog drives it: opening the data source, peak
// picking and its progress, the peaks. EngineBackedProcessingJob implements it over an EngineJob;
// tests use fakes. Every HRESULT-like result is 0 for success or a job or server-request code
// (job_error_text.h). The server side of the job is ProcessingServer (processing_server.h).

#include <cstdint>
#include <string>

#include "server/search_peak_list.h"

namespace wizard {

class ProcessingJob {
 public:
  virtual ~ProcessingJob() = default;

  // Attaches to the engine and the preferences and opens `path` with `format` (-1 detects).
  virtual int32_t open(const std::wstring& path, int32_t format) = 0;
  // open's result while a text peak list is read on a thread of its own: the open ends with
  // finishOpen once openDone is true; cancelOpen ends the read.
  static constexpr int32_t kOpenPending = 1;
  virtual bool openDone() const { return true; }
  virtual int32_t finishOpen() { return 0; }
  virtual void cancelOpen() {}
  // Why the last open failed, when the file could not be opened at all: the system's reason
  // and the path as a person reads it; empty otherwise.
  virtual std::wstring openFailure() const { return {}; }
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

}  // namespace wizard
