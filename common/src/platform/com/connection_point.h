#pragma once
// com::ConnectionPoint: one outgoing interface of an object, with its advised sinks.
//
// Advise: E_POINTER for a null sink or cookie; CONNECT_E_CANNOTCONNECT when the sink does not
// answer the outgoing interface; else the sink (queried for that interface) is kept and a
// non-zero cookie returned. Unadvise: CONNECT_E_NOCONNECTION for a cookie that is not advised.
// The container (the object that owns the point) is held without a reference: the point lives
// inside it. Sinks are called by the owner on its own thread through sinks().
//
// findConnectionPoint is the body of IConnectionPointContainer::FindConnectionPoint over an
// object's points (CONNECT_E_NOCONNECTION for an interface it has no point for).

#include "platform/com/object_base.h"

#include <map>
#include <vector>

namespace com {

class ConnectionPoint final : public ObjectBase, public IConnectionPoint {
 public:
  ConnectionPoint() : ObjectBase(nullptr) {}
  ~ConnectionPoint() override;
  COM_OBJECT_UNKNOWN()

  // A new point for `iid` of `container`; *point holds one reference.
  static HRESULT create(IConnectionPointContainer* container, REFIID iid, ConnectionPoint** point);

  void* findInterface(REFIID iid) override {
    return iid == IID_IConnectionPoint ? static_cast<IConnectionPoint*>(this) : nullptr;
  }

  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  const IID& interfaceId() const { return m_iid; }
  // The advised sinks, each with a reference the caller releases.
  std::vector<IUnknown*> sinks() const;
  // Releases every sink.
  void unadviseAll();

 private:
  IConnectionPointContainer* m_container = nullptr;
  IID m_iid = GUID_NULL;
  std::map<DWORD, IUnknown*> m_sinks;
  DWORD m_nextCookie = 1;
};

HRESULT findConnectionPoint(const std::vector<ConnectionPoint*>& points, REFIID iid, IConnectionPoint** point);

}  // namespace com
