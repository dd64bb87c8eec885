/*
 * Keeps interface pointers under numeric cookies so that code on another thread can fetch them.
 * Registering stores a queried pointer with its reference, fetching queries that pointer again,
 * and revoking gives the reference up. One mutex guards the map and the cookie counter. The table
 * and its class factory are single objects made on first use, and CreateInstance leads to the same
 * table as instance().
 */
#include "platform/com/global_interface_table.h"

#include <map>
#include <mutex>

namespace com {

namespace {

// The table itself; a process-wide object that lives until exit, so its reference count is
// not kept.
class Table final : public IGlobalInterfaceTable {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IGlobalInterfaceTable) return E_NOINTERFACE;
    *object = static_cast<IGlobalInterfaceTable*>(this);
    return S_OK;
  }
  // Fixed counts: nothing is counted, and Release never reports 0, so no caller can conclude that
  // the table is gone.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT RegisterInterfaceInGlobal(IUnknown* unknown, REFIID iid, DWORD* cookie) override {
    if (unknown == nullptr || cookie == nullptr) return E_INVALIDARG;
    void* itf = nullptr;
    // The query runs before the lock is taken, so foreign code is not called under it. The
    // reference it adds is the one the table keeps.
    const HRESULT hr = unknown->QueryInterface(iid, &itf);
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> guard(m_lock);
    *cookie = m_next++;
    m_entries[*cookie] = Entry{static_cast<IUnknown*>(itf), iid};
    return S_OK;
  }

  HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
    IUnknown* unknown = nullptr;
    {
      // The lock covers only the removal. The Release below may destroy the object, whose
      // destructor may use this table again, and std::mutex cannot be locked twice by one thread.
      std::lock_guard<std::mutex> guard(m_lock);
      auto found = m_entries.find(cookie);
      if (found == m_entries.end()) return E_INVALIDARG;
      unknown = found->second.unknown;
      m_entries.erase(found);
    }
    unknown->Release();
    return S_OK;
  }

  HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_entries.find(cookie);
    if (found == m_entries.end()) return E_INVALIDARG;
    // Queried under the lock, so a revoke on another thread cannot release the object meanwhile.
    // The object's QueryInterface must therefore not call this table.
    return found->second.unknown->QueryInterface(iid, object);
  }

 private:
  struct Entry {
    IUnknown* unknown;
    IID iid;
  };
  std::mutex m_lock;
  std::map<DWORD, Entry> m_entries;
  // The first registration gets 0x100, the next 0x101; revoking does not make a cookie available
  // again.
  DWORD m_next = 0x100;
};

// The class object of the table: CreateInstance hands out the one table.
class TableFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return GlobalInterfaceTable::instance()->QueryInterface(iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

IGlobalInterfaceTable* GlobalInterfaceTable::instance() {
  // Initialisation of a local static runs once even when threads race for it.
  static Table* table = new Table();  // in use until process exit
  return table;
}

HRESULT GlobalInterfaceTable::classObject(REFIID iid, void** object) {
  static TableFactory* factory = new TableFactory();
  return factory->QueryInterface(iid, object);
}

}  // namespace com
