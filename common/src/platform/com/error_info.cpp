/*
 * Implements the thread's error slot and the record that travels through it. A method creates a
 * record, fills it through ICreateErrorInfo and hands its IErrorInfo side to SetErrorInfo; the
 * caller on the same thread collects it with GetErrorInfo, which empties the slot. The slot owns
 * one reference to its record. recordErrorInfo() runs the storing half of that path in one call.
 */
#include "platform/com/error_info.h"

#include "platform/com/bstr.h"

#include <atomic>
#include <new>

namespace {

// The record behind IErrorInfo and ICreateErrorInfo.
class ErrorRecord final : public IErrorInfo, public ICreateErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Both bases derive from IUnknown, so the object contains two of them. IUnknown is always
    // answered through IErrorInfo, because COM compares that pointer to tell whether two
    // interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IErrorInfo)
      *object = static_cast<IErrorInfo*>(this);
    else if (iid == IID_ICreateErrorInfo)
      *object = static_cast<ICreateErrorInfo*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    // Returns the local copy, as m_refs is gone once the object has been deleted.
    return left;
  }

  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = m_guid;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return copyOut(m_source, source); }
  HRESULT GetDescription(BSTR* description) override { return copyOut(m_description, description); }
  HRESULT GetHelpFile(BSTR* helpFile) override { return copyOut(m_helpFile, helpFile); }
  HRESULT GetHelpContext(DWORD* helpContext) override {
    if (helpContext == nullptr) return E_INVALIDARG;
    *helpContext = m_helpContext;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    m_guid = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR source) override { return assign(m_source, source); }
  HRESULT SetDescription(LPOLESTR description) override { return assign(m_description, description); }
  HRESULT SetHelpFile(LPOLESTR helpFile) override { return assign(m_helpFile, helpFile); }
  HRESULT SetHelpContext(DWORD helpContext) override {
    m_helpContext = helpContext;
    return S_OK;
  }

 private:
  static HRESULT copyOut(const std::wstring& text, BSTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = text.empty() ? nullptr : com::allocBstr(text);
    if (!text.empty() && *out == nullptr) return E_OUTOFMEMORY;
    return S_OK;
  }
  static HRESULT assign(std::wstring& field, LPOLESTR text) {
    // A null pointer clears the field; std::wstring must not be built from null.
    field = text == nullptr ? std::wstring() : std::wstring(text);
    return S_OK;
  }

  // Starts at 1 for the reference CreateErrorInfo gives its caller.
  std::atomic<ULONG> m_refs{1};
  GUID m_guid = GUID_NULL;
  std::wstring m_source;
  std::wstring m_description;
  std::wstring m_helpFile;
  DWORD m_helpContext = 0;
};

// The calling thread's slot; its destructor releases a record left at thread exit.
struct ThreadSlot {
  IErrorInfo* info = nullptr;
  ~ThreadSlot() {
    if (info != nullptr) info->Release();
  }
};

thread_local ThreadSlot t_slot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  auto* record = new (std::nothrow) ErrorRecord();
  *info = record;
  return record == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT SetErrorInfo(DWORD, IErrorInfo* info) {
  // Taken before the old record is released, so setting the record that is already in the slot
  // does not destroy it.
  if (info != nullptr) info->AddRef();
  IErrorInfo* old = t_slot.info;
  t_slot.info = info;
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = t_slot.info;
  // The slot's reference passes to the caller, so there is no AddRef here and the caller must
  // release.
  t_slot.info = nullptr;
  return *info == nullptr ? S_FALSE : S_OK;
}

namespace com {

void recordErrorInfo(REFIID iid, const std::wstring& source, const std::wstring& description) {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return;
  create->SetGUID(iid);
  if (!source.empty()) create->SetSource(const_cast<LPOLESTR>(source.c_str()));
  create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    // The count is 1 after creation, 2 after the query and 3 once the slot holds it; the two
    // releases below leave the slot's one.
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}

}  // namespace com
