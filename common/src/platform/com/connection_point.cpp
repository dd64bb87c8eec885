/*
 * Keeps the sinks connected for one outgoing interface, in a map from cookie to a counted pointer.
 * Advise adds an entry, Unadvise or unadviseAll removes it, and sinks() and EnumConnections hand
 * out snapshots with references of their own, so later changes to the map do not disturb them. The
 * point's reference count also drives its container's: client references keep the container alive.
 */
#include "platform/com/connection_point.h"

#include "platform/com/object_base.h"

#include <new>

namespace com {

namespace {

// IEnumConnections over a snapshot of the connections.
class ConnectionEnumerator final : public ObjectBase, public IEnumConnections {
 public:
  ConnectionEnumerator() : ObjectBase(nullptr) {}
  ~ConnectionEnumerator() override {
    for (CONNECTDATA& item : m_items) item.pUnk->Release();
  }
  COM_OBJECT_UNKNOWN()

  void* findInterface(REFIID iid) override {
    return iid == IID_IEnumConnections ? static_cast<IEnumConnections*>(this) : nullptr;
  }
  void add(IUnknown* sink, DWORD cookie) {
    sink->AddRef();
    m_items.push_back(CONNECTDATA{sink, cookie});
  }
  HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    if (items == nullptr) return E_POINTER;
    ULONG done = 0;
    for (; done < count && m_position < m_items.size(); ++done, ++m_position) {
      // Each copied entry gets a reference that the caller must release; the enumerator keeps its
      // own.
      items[done] = m_items[m_position];
      items[done].pUnk->AddRef();
    }
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // Clamps at the end: with 3 items and the position at 1, Skip(5) moves to 3 and returns
    // S_FALSE.
    const size_t left = m_items.size() - m_position;
    m_position += count > left ? left : count;
    return count > left ? S_FALSE : S_OK;
  }
  HRESULT Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumConnections** copy) override {
    if (copy == nullptr) return E_POINTER;
    ConnectionEnumerator* clone = nullptr;
    const HRESULT hr = createObject(&clone);
    if (FAILED(hr)) return hr;
    for (const CONNECTDATA& item : m_items) clone->add(item.pUnk, item.dwCookie);
    // The clone continues from the same position, but over its own references to the sinks.
    clone->m_position = m_position;
    *copy = clone;
    return S_OK;
  }

 private:
  std::vector<CONNECTDATA> m_items;
  size_t m_position = 0;
};

}  // namespace

ConnectionPoint::~ConnectionPoint() { unadviseAll(); }

HRESULT ConnectionPoint::create(IConnectionPointContainer* container, REFIID iid, ConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = new (std::nothrow) ConnectionPoint(container, iid);
  return *point == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

ULONG ConnectionPoint::AddRef() {
  const ULONG count = ++m_refs;
  // A count of 1 is the state without clients. Going from 1 to 2 takes one container reference,
  // further clients take none, and the drop from 2 to 1 in Release gives it back.
  if (count == 2 && m_container != nullptr) m_container->AddRef();  // a client's first reference
  return count;
}

ULONG ConnectionPoint::Release() {
  // Copied to a local, like the count, so that nothing is read from this object after it may have
  // been destroyed.
  IConnectionPointContainer* container = m_container;
  const ULONG count = --m_refs;
  if (count == 0) {
    delete this;
    return 0;
  }
  // The clients' last reference: releasing the container may destroy it, and this point with it.
  if (count == 1 && container != nullptr) container->Release();
  return count;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = m_iid;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = m_container;
  if (m_container != nullptr) m_container->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie != nullptr) *cookie = 0;
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  void* itf = nullptr;
  // The sink is asked for this point's own interface, and the reference that QueryInterface adds
  // is the one the map keeps until the connection ends.
  if (FAILED(sink->QueryInterface(m_iid, &itf)) || itf == nullptr) return CONNECT_E_CANNOTCONNECT;
  *cookie = m_nextCookie++;
  m_sinks[*cookie] = static_cast<IUnknown*>(itf);
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  auto found = m_sinks.find(cookie);
  if (found == m_sinks.end()) return CONNECT_E_NOCONNECTION;
  IUnknown* sink = found->second;
  // The entry goes before the release, so a sink that calls back from its Release no longer finds
  // its cookie here.
  m_sinks.erase(found);
  sink->Release();
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections == nullptr) return E_POINTER;
  *connections = nullptr;
  ConnectionEnumerator* enumerator = nullptr;
  const HRESULT hr = createObject(&enumerator);
  if (FAILED(hr)) return hr;
  for (const auto& entry : m_sinks) enumerator->add(entry.second, entry.first);
  *connections = enumerator;
  return S_OK;
}

// The caller owns one reference on each returned sink and must release it. This keeps a sink alive
// even if it is disconnected while the caller works through the list.
std::vector<IUnknown*> ConnectionPoint::sinks() const {
  std::vector<IUnknown*> result;
  for (const auto& entry : m_sinks) {
    entry.second->AddRef();
    result.push_back(entry.second);
  }
  return result;
}

void ConnectionPoint::unadviseAll() {
  std::map<DWORD, IUnknown*> sinks;
  // Emptying the member first means that calls made back into this point during the releases see
  // no connections, and cannot invalidate the loop's iterator.
  sinks.swap(m_sinks);
  for (auto& entry : sinks) entry.second->Release();
}

HRESULT findConnectionPoint(const std::vector<ConnectionPoint*>& points, REFIID iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  for (ConnectionPoint* candidate : points) {
    if (candidate->interfaceId() != iid) continue;
    // This goes through ConnectionPoint::AddRef, so handing out a point can also take the
    // reference on its container.
    candidate->AddRef();
    *point = candidate;
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace com
