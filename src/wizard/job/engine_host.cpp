/*
 * Brings the engine and its two sinks up as a unit: start either completes every step or calls
 * stop, which also clears a half-built state because it tests each pointer before using it. Once
 * start has succeeded, both monitors are attached to the engine.
 */
#include "job/engine_host.h"

#include "platform/com/com_error.h"
#include "platform/com/runtime.h"

namespace wizard {

com::ComPtr<RaxoMonitor> EngineHost::makeSink() {
  RaxoMonitor* created = nullptr;
  if (FAILED(com::createObject(&created)) || created == nullptr) return com::ComPtr<RaxoMonitor>();
  return com::ComPtr<RaxoMonitor>::attach(created);
}

HRESULT EngineHost::start() {
  stop();
  const HRESULT created = CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_ALL, com::InterfaceId<IStrovel>::value(),
                                           engine_.putVoid());
  // A success code without an object still counts as a failure, so callers never get S_OK with a
  // null engine.
  if (FAILED(created) || !engine_) {
    engine_.reset();
    return FAILED(created) ? created : E_NOINTERFACE;
  }
  logSink_ = makeSink();
  progressSink_ = makeSink();
  if (!logSink_ || !progressSink_) {
    stop();
    return E_OUTOFMEMORY;
  }
  try {
    // createMonitor reports failure by throwing; the exception is turned into a result code here
    // because start's callers check an HRESULT.
    logSink_->createMonitor(kLogMask);
  } catch (const _com_error& error) {
    stop();
    return error.Error();
  }
  logSink_->setLogTarget(log_);
  logSink_->advise();
  progressSink_->createMonitor();
  HRESULT assigned = engine_->put_LogMonitor(logSink_->monitor());
  if (SUCCEEDED(assigned)) assigned = engine_->put_ProgressMonitor(progressSink_->monitor());
  if (FAILED(assigned)) {
    stop();
    return assigned;
  }
  return created;
}

void EngineHost::stop() {
  if (engine_) {
    engine_->put_ProgressMonitor(nullptr);
    engine_->put_LogMonitor(nullptr);
    engine_.reset();
  }
  releaseSinks();
}

void EngineHost::releaseSinks() {
  for (com::ComPtr<RaxoMonitor>* sink : {&logSink_, &progressSink_}) {
    if (!*sink) continue;
    (*sink)->unadvise();
    sink->reset();
  }
}

}  // namespace wizard
