#pragma once
// com::VariantEnumerator: IEnumVARIANT over a copy of a list of variants, holding a reference
// on the collection it walks. Next copies items out (the caller owns them); S_FALSE when fewer
// than asked were left.

#include "platform/com/object_base.h"

#include <vector>

namespace com {

class VariantEnumerator final : public ObjectBase, public IEnumVARIANT {
 public:
  VariantEnumerator() : ObjectBase(nullptr) {}
  ~VariantEnumerator() override;
  COM_OBJECT_UNKNOWN()

  // Makes an enumerator over copies of `items`, holding `owner` (may be null).
  static HRESULT create(IUnknown* owner, const std::vector<VARIANT>& items, IUnknown** enumerator);

  void* findInterface(REFIID iid) override {
    return iid == IID_IEnumVARIANT ? static_cast<IEnumVARIANT*>(this) : nullptr;
  }

  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumVARIANT** copy) override;

 private:
  IUnknown* m_owner = nullptr;
  std::vector<VARIANT> m_items;
  size_t m_position = 0;
};

}  // namespace com
