/*
 * Forwards the processing dialog's steps to one EngineJob and answers its progress questions from
 * an optional sink. The dialog opens a path, waits for openDone when the open is pending, calls
 * finishOpen, then starts peak picking and collects the peaks. Without a sink, progress never
 * reports as finished, and the peak list status is the remaining way to follow the work.
 */
#pragma once
// The application's ProcessingJob: the processing dialog's engine side, backed by an EngineJob on
// the application's engine object, with the preferences and the progress sink that each job
// advises.

#include <memory>
#include <string>

#include "job/engine_job.h"
#include "job/processing_job.h"
#include "job/raxo_monitor.h"

namespace wizard {

class EngineBackedProcessingJob : public ProcessingJob {
 public:
  EngineBackedProcessingJob(std::shared_ptr<ApplicationLog> log, IStrovel* engine, WizardPreferences* preferences,
                            RaxoMonitor* progressSink)
      : job_(std::move(log)), engine_(engine), preferences_(preferences), progressSink_(progressSink) {
    // With this set, open can return kOpenPending for a text peak list, and its result then comes
    // from finishOpen.
    job_.readTextInBackground(true);
  }

  int32_t open(const std::wstring& path, int32_t format) override;
  bool openDone() const override { return job_.textReadDone(); }
  int32_t finishOpen() override { return job_.finishOpen(); }
  void cancelOpen() override { job_.cancelOpen(); }
  std::wstring openFailure() const override { return job_.openFailure(); }
  std::wstring sampleName() const override { return job_.sampleName(); }
  std::wstring sampleId() const override { return job_.sampleId(); }
  bool openedByEngine() const override { return job_.openedByEngine(); }
  int32_t startPeakPicking() override;
  int32_t peakPickingStatus() const override;
  bool progressFinished() const override { return progressSink_ != nullptr && progressSink_->finished() != 0; }
  std::wstring progressMessage() const override { return progressSink_ ? progressSink_->message() : L""; }
  // -1 stands for no known percentage, so it cannot be mistaken for 0 percent.
  int32_t progressPercent() const override { return progressSink_ ? progressSink_->percent() : -1; }
  void stopProgress() override {
    if (progressSink_ != nullptr) progressSink_->unadvise();
  }
  std::wstring lastErrorDescription() override;
  void cancelProcessing() override;
  void collectPeaks() override { job_.collectPeaks(); }
  SearchPeakList& peaks() override { return job_.peaks(); }
  int32_t removeStopMasses() override { return job_.removeStopMasses(); }
  void closeDataSource() override { job_.closeDataSource(); }

 private:
  EngineJob job_;
  // The three raw pointers are borrowed and not released here; what they point to must outlive
  // this object.
  IStrovel* engine_;
  WizardPreferences* preferences_;
  RaxoMonitor* progressSink_;
};

}  // namespace wizard
