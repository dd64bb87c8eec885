#pragma once
// com::GlobalInterfaceTable: the process's table of interface pointers (CLSID
// StdGlobalInterfaceTable). Without marshalling, a registered pointer is handed to any thread
// as it is: registering adds a reference and gives a non-zero cookie, fetching queries the
// pointer for the IID (a new reference), revoking releases the registration. An unknown cookie
// gives E_INVALIDARG.

#include "platform/com/interfaces.h"

namespace com {

class GlobalInterfaceTable {
 public:
  // The table, for CoCreateInstance / CoGetClassObject of CLSID_StdGlobalInterfaceTable.
  static IGlobalInterfaceTable* instance();
  static HRESULT classObject(REFIID iid, void** object);
};

}  // namespace com
