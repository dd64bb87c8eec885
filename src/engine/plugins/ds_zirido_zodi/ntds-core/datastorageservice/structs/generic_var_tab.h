#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ntds-core/datastorageservice/structs/generic_var_tab_entry.h"
#include "zfl/i_binary_base.h"
#include "zfl/version_number.h"

namespace ZDAL::ZFL::GENERIC {

// The parameter table of an acquisition module: the module names and the parameter entries,
// each naming its module by index.
class CGenericVarTab {
public:
  // Replaces the contents by the stored table. Display names are stored from version 1.1 on.
  // A module index outside the names is std::invalid_argument; a count beyond the remaining
  // bytes is a short read (code 21). A failed read leaves the table partly filled.
  void Read(IBinaryBase& stream);

  // Appends an entry; its module index becomes the first position of `moduleName`, which is
  // appended to the names when missing. Returns the entry's index.
  size_t AddEntry(CGenericVarTabEntry entry, const std::string& moduleName);

  const std::vector<std::string>& ModuleNames() const { return m_moduleNames; }
  const std::vector<CGenericVarTabEntry>& Entries() const { return m_entries; }
  const CVersionNumber& Version() const { return m_version; }

private:
  CGenericVarTabEntry ReadEntry(IBinaryBase& stream) const;

  CVersionNumber m_version;
  std::vector<std::string> m_moduleNames;
  std::vector<CGenericVarTabEntry> m_entries;
};

}  // namespace ZDAL::ZFL::GENERIC
