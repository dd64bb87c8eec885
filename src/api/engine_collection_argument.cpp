/*
 * Finds the engine collection behind a client's interface pointer and returns a shared reference
 * that does not depend on held.
 */
#include "engine_collection_argument.h"

#include "ds_colln.h"
#include "private_access.h"

namespace raxoapi {

PAL::SmartPtr<raxoeng::DataSourceCollection> engineCollectionOf(IDataSourceCollection* argument) {
  if (argument == nullptr) _com_issue_error(E_NOINTERFACE);
  com::ComPtr<IDataSourceCollection> held;
  return reachImplementation<DataSourceCollection>(argument, held)->engineCollection();
}

}  // namespace raxoapi
