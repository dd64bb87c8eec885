#pragma once
// The application's engine: the engine's top object with its two monitors, started once at
// start-up and stopped at shutdown. The log sink (mask Error, Warning, Info) is advised at
// once and writes into the application log; the progress sink keeps the engine's default mask
// and is advised by each job.

#include <memory>

#include "app/application_log.h"
#include "platform/com/com_ptr.h"
#include "job/raxo_monitor.h"

namespace wizard {

class EngineHost {
 public:
  static constexpr LONG kLogMask = 7;

  explicit EngineHost(std::shared_ptr<ApplicationLog> log) : log_(std::move(log)) {}
  ~EngineHost() { stop(); }
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  // Releases an engine held before, creates the engine and the sinks and hands the sinks'
  // monitors to the engine. S_OK, or the failure of creating the engine (then no engine and
  // no sinks) or of assigning a monitor (then the engine is released again).
  HRESULT start();
  // Detaches the progress, then the log monitor, releases the engine, then unadvises and
  // releases the log sink and the progress sink. Nothing when nothing runs.
  void stop();

  IStrovel* engine() const { return engine_.get(); }
  RaxoMonitor* logSink() const { return logSink_.get(); }
  RaxoMonitor* progressSink() const { return progressSink_.get(); }

 private:
  static com::ComPtr<RaxoMonitor> makeSink();
  void releaseSinks();

  std::shared_ptr<ApplicationLog> log_;
  com::ComPtr<IStrovel> engine_;
  com::ComPtr<RaxoMonitor> logSink_;
  com::ComPtr<RaxoMonitor> progressSink_;
};

}  // namespace wizard
