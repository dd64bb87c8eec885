/*
 * Translates the dialog's calls into calls on the EngineJob and reads status and errors from its
 * current peak list collection. That collection exists only after peak picking has started, so
 * each reader handles its absence first.
 */
#include "job/engine_backed_processing_job.h"

#include "job/job_error_text.h"

namespace wizard {

int32_t EngineBackedProcessingJob::open(const std::wstring& path, int32_t format) {
  // attach creates the collection that openPath opens files through, so it runs before each open.
  const HRESULT attached = job_.attach(engine_, preferences_);
  if (FAILED(attached)) return attached;
  return job_.openPath(path, format);
}

int32_t EngineBackedProcessingJob::startPeakPicking() {
  if (progressSink_ == nullptr) return job_.startPeakPicking();
  // The job calls this back after its options and scans have passed, so a refused job never
  // connects the sink.
  return job_.startPeakPicking([this] {
    if (!progressSink_->advise()) return false;
    progressSink_->reset();
    return true;
  });
}

int32_t EngineBackedProcessingJob::peakPickingStatus() const {
  const com::ComPtr<IPeakListCollection> collection = job_.peakListCollection();
  if (!collection) return -1;
  raxoProcessingStatus_e status{};
  if (FAILED(collection->get_Status(&status))) return -1;
  return static_cast<int32_t>(status);
}

std::wstring EngineBackedProcessingJob::lastErrorDescription() {
  const com::ComPtr<IPeakListCollection> collection = job_.peakListCollection();
  if (!collection) return std::wstring();
  return engineErrorText(collection->GetLastError());
}

void EngineBackedProcessingJob::cancelProcessing() {
  const com::ComPtr<IPeakListCollection> collection = job_.peakListCollection();
  if (collection) collection->CancelProcessing();
}

}  // namespace wizard
