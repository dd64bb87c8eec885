#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/application_log.h"
#include "platform/com/com_ptr.h"
#include "platform/com/object_base.h"
#include "raxoapi_idl.h"

namespace wizard {

// A receiver of the engine's log and progress events: it creates an engine `Monitor` of its
// own and connects itself to the monitor's `_IMonitorEvents` as a dispatch sink. With a log
// target, log events become lines of the application log at their level; progress events are
// remembered for the job dialog to poll. The engine delivers events on the monitor's thread, so
// every field is used on that thread only.
//
// Made with com::createObject; the holder keeps one reference. While advised, the monitor holds
// the sink, so `unadvise` before the last release.
class RaxoMonitor final : public com::ObjectBase, public _IMonitorEvents {
 public:
  static constexpr DISPID kOnLogMessage = 1;
  static constexpr DISPID kOnProgressUpdate = 2;

  RaxoMonitor() : ObjectBase(nullptr) {}
  ~RaxoMonitor() override;
  COM_OBJECT_UNKNOWN()
  void* findInterface(REFIID iid) override;

  // Creates the sink's monitor with `mask` as its log mask; without an engine the sink keeps no
  // monitor. A refused mask is raised as a _com_error.
  void createMonitor(LONG mask);
  // Resets the progress and creates the monitor with the engine's default mask.
  void createMonitor();
  void reset();
  // Connects the sink to its monitor; the result is whether that worked.
  bool advise();
  void unadvise();

  void setLogTarget(std::shared_ptr<ApplicationLog> log) { log_ = std::move(log); }
  IMonitor* monitor() const { return monitor_.get(); }
  bool advised() const { return advised_; }
  int16_t percent() const { return percent_; }
  int16_t finished() const { return finished_; }
  const std::wstring& message() const { return message_; }
  int32_t contextId() const { return contextId_; }

  void OnLogMessage(int32_t severity, int32_t messageId, const std::wstring& text, int32_t contextId);
  void OnProgressUpdate(int16_t percent, int16_t finished, const std::wstring& text, int32_t contextId);

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 private:
  bool makeMonitor();

  int16_t percent_ = 0;
  int16_t finished_ = 0;
  std::wstring message_;
  int32_t contextId_ = 0;
  com::ComPtr<IMonitor> monitor_;
  bool advised_ = false;
  DWORD cookie_ = 0;
  std::shared_ptr<ApplicationLog> log_;
};

}  // namespace wizard
