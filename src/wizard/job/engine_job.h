#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <atomic>

#include "app/application_log.h"
#include "platform/com/com_ptr.h"
#include "raxoapi_idl.h"
#include "job/processing_job.h"
#include "server/request_result.h"
#include "server/search_peak_list.h"
#include "preferences/wizard_preferences.h"

namespace wizard {

// The wizard's client of the engine for one job: finds the format of a dropped path among the
// formats the engine supports, opens it (or reads a plain text peak list itself), refuses data
// that are not MS data, sets the processing options from the preferences, starts peak picking
// on the application's engine object, copies the first peak list's peaks and marks the peaks
// that match a stop mass. Results are 0 or the job codes of job_result_codes.h. The processing
// dialog drives it through EngineBackedProcessingJob.
class EngineJob {
 public:
  // Connects the job's progress sink before peak picking; true when the connection was made,
  // which also resets the sink's progress. Empty: no sink.
  using AdviseProgress = std::function<bool()>;

  explicit EngineJob(std::shared_ptr<ApplicationLog> log) : log_(std::move(log)) {}
  ~EngineJob();
  EngineJob(const EngineJob&) = delete;
  EngineJob& operator=(const EngineJob&) = delete;

  // Keeps the engine and the preferences (borrowed) and creates the data-source collection;
  // returns the creation's result.
  HRESULT attach(IStrovel* engine, WizardPreferences* preferences);
  // `format` -1 detects the format. A missing path gives WIZ_E_FILE_NOT_FOUND; data that are
  // not MS data give WIZ_E_MSMS_DATA with the data source closed again.
  RequestResult openPath(const std::wstring& path, int32_t format);
  RequestResult detectAndOpen(const std::wstring& path);
  RequestResult openAs(const std::wstring& path, int32_t format);
  RequestResult applyOptions();
  // Throws std::runtime_error with the engine's reason when no scan to pick can be processed
  // because its scan type is incomplete (a scan of unknown ion polarity, say).
  RequestResult startPeakPicking(const AdviseProgress& adviseProgress = {});
  // Fills the peaks from the first peak list, when there is one.
  void collectPeaks();
  // Marks the peaks within the tolerance of an active stop mass; returns how many.
  int32_t removeStopMasses();
  void closeDataSource();

  std::wstring sampleName() const { return sampleName_; }
  std::wstring sampleId() const { return sampleId_; }
  com::ComPtr<IPeakListCollection> peakListCollection() const { return peakLists_; }
  const SearchPeakList& peaks() const { return peaks_; }
  SearchPeakList& peaks() { return peaks_; }
  int32_t experimentType() const { return experimentType_; }
  bool ready() const { return ready_; }
  bool msData() const { return msData_; }
  bool openedByEngine() const { return openedByEngine_; }
  // Why the last openPath failed when the path could not be opened at all (the system's
  // reason and the path as shown to a person); empty otherwise.
  const std::wstring& openFailure() const { return openFailure_; }

  // A text peak list is read on a thread of its own once this is set (the processing dialog
  // sets it, so that its window answers and Cancel ends the read): openPath then returns
  // kOpenPending, and the open ends with finishOpen once textReadDone is true.
  static constexpr RequestResult kOpenPending = ProcessingJob::kOpenPending;
  void readTextInBackground(bool background) { backgroundText_ = background; }
  bool textReadDone() const;
  RequestResult finishOpen();
  // Ends a read under way (it stops within one block of the file).
  void cancelOpen();

  // The job code of an engine failure while opening.
  static RequestResult mapOpenFailure(HRESULT engineCode);
  // The stop-mass tolerance of a peak at `mass`; false for an unknown unit.
  static bool tolerance(double mass, double value, const std::wstring& unit, double& result);

 private:
  RequestResult openText(const std::wstring& path);
  RequestResult takeTextRead(RequestResult result, const SearchPeakList& read);
  void endTextRead();
  HRESULT openWithEngine(const std::wstring& path, int32_t format, bool profileParameters);
  HRESULT setOptions(const ProcessingPreferences& record);
  ProcessingPreferences* currentRecord() const;

  std::shared_ptr<ApplicationLog> log_;
  WizardPreferences* preferences_ = nullptr;
  com::ComPtr<IStrovel> engine_;
  com::ComPtr<IDataSourceCollection> collection_;
  com::ComPtr<IDataSourceObj> dataSource_;
  com::ComPtr<IDataSourceHeader> header_;
  com::ComPtr<IPeakListCollection> peakLists_;
  SearchPeakList peaks_;
  bool openedByEngine_ = false;
  bool ready_ = false;
  bool msData_ = false;
  int32_t experimentType_ = 0;
  std::wstring sampleId_;
  std::wstring sampleName_;
  std::wstring openFailure_;
  bool backgroundText_ = false;
  // The read of a text peak list under way on its own thread.
  struct TextRead {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    RequestResult result = 0;
    SearchPeakList peaks;
    std::thread worker;
  };
  std::unique_ptr<TextRead> textRead_;
};

}  // namespace wizard
