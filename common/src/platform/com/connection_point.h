#pragma once
// com::ConnectionPoint: one outgoing interface of an object, with its advised sinks.
//
// Advise: E_POINTER for a null sink or cookie; CONNECT_E_CANNOTCONNECT when the sink does not
// answer the outgoing interface; else the sink (queried for that interface) is kept and a
// non-zero cookie returned. Unadvise: CONNECT_E_NOCONNECTION for a cookie that is not advised.
// Sinks are called by the owner on its own thread through sinks().
//
// Life: the container (the object that owns the point) takes the point's first reference with
// create() and releases it when it is destroyed. Every further reference, a client's, keeps the
// container alive: the first one beyond the container's own adds a reference to the container
// and the last one releases it. A client that holds the point to call Unadvise later so holds
// the container, and with it the server's module lock, and GetConnectionPointContainer always
// hands out a live object. The container's own reference does not hold the container, so there
// is no cycle.
//
// findConnectionPoint is the body of IConnectionPointContainer::FindConnectionPoint over an
// object's points (CONNECT_E_NOCONNECTION for an interface it has no point for).

#include "platform/com/interfaces.h"

#include <atomic>
#include <map>
#include <vector>

namespace com {

class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  // A new point for `iid` of `container`; *point holds the container's reference.
  static HRESULT create(IConnectionPointContainer* container, REFIID iid, ConnectionPoint** point);

  // IUnknown and IConnectionPoint are this point itself.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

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
  ConnectionPoint(IConnectionPointContainer* container, REFIID iid) : m_container(container), m_iid(iid) {}
  ~ConnectionPoint();

  std::atomic<ULONG> m_refs{1};
  IConnectionPointContainer* m_container;
  IID m_iid;
  std::map<DWORD, IUnknown*> m_sinks;
  DWORD m_nextCookie = 1;
};

HRESULT findConnectionPoint(const std::vector<ConnectionPoint*>& points, REFIID iid, IConnectionPoint** point);

}  // namespace com
