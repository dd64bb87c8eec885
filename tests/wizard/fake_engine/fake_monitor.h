#pragma once
// FakeMonitor: the fake engine's monitor: a log mask (7 when made) and a connection point for
// _IMonitorEvents, whose sinks the fake engine calls directly on the calling thread.

#include <string>

#include "fake_object.h"
#include "platform/com/connection_point.h"

namespace fake_engine {

class FakeMonitor final : public FakeObject, public IMonitor, public IConnectionPointContainer {
 public:
  static constexpr const char* kClassName = "Monitor";
  static constexpr DISPID kOnLogMessage = 1;
  static constexpr DISPID kOnProgressUpdate = 2;

  ~FakeMonitor() override;
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IMonitor, raxoapiTypeLib)
  HRESULT finalConstruct() override;
  void* findInterface(REFIID iid) override;

  HRESULT get_LogMask(LONG* pVal) override { return answer("get_LogMask", mask_, pVal); }
  HRESULT put_LogMask(LONG newVal) override { return keep("put_LogMask", newVal, mask_); }
  FAKE_NOT_USED(EnumConnectionPoints(IEnumConnectionPoints**))
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // Sends a log event to the sinks when its severity is within the mask.
  void fireLog(int32_t severity, int32_t messageId, const std::wstring& text, int32_t contextId);
  void fireProgress(int16_t percent, bool finished, const std::wstring& text, int32_t contextId);

 private:
  // The arguments are in the order of the call; they are passed last first, as COM does.
  void fire(DISPID id, VARIANT first, VARIANT second, const std::wstring& text, int32_t contextId);

  LONG mask_ = 7;
  com::ConnectionPoint* point_ = nullptr;
};

}  // namespace fake_engine
