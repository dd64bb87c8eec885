/*
 * Keeps a two-way table between data source type numbers and names, searched by key in one
 * direction and by a linear scan in the other.
 */
#include "preferences/data_source_type_names.h"

#include "app/wizard_text.h"

namespace wizard {

void DataSourceTypeNames::fillDefaults() {
  insert(kAll, L"All");
  insert(1, L"Analyst");
  insert(2, L"Masslynx");
  insert(3, L"Data Explorer");
  insert(4, L"XCalibur");
  insert(5, L"XMASS/XTOF");
  insert(6, L"Esquire");
  insert(7, L"Shimadzu Axima");
  insert(9, L"LC/MSD Trap");
  insert(10, L"mzXML");
  insert(12, L"Apex/MicroTOF");
}

// emplace leaves an existing entry untouched, so the first name wins.
void DataSourceTypeNames::insert(int32_t type, const std::wstring& name) { names_.emplace(type, name); }

const std::wstring& DataSourceTypeNames::name(int32_t type) const { return names_[type]; }

bool DataSourceTypeNames::findByName(const std::wstring& name, int32_t& type) const {
  const std::wstring wanted = asciiLower(name);
  for (const auto& [number, text] : names_) {
    if (asciiLower(text) != wanted) continue;
    // `type` is written only on a match; the scan runs in ascending number order.
    type = number;
    return true;
  }
  return false;
}

}  // namespace wizard
