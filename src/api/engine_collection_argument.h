#pragma once
// The engine collection of open data sources behind a client's IDataSourceCollection argument.
// A null argument, one without IDataSourceCollection or one that is not an object of this
// server gives E_NOINTERFACE (raised as _com_error).

#include "eng/ds_colln.h"
#include "pal/smart_ptr.h"
#include "raxoapi_idl.h"

namespace raxoapi {

PAL::SmartPtr<raxoeng::DataSourceCollection> engineCollectionOf(IDataSourceCollection* argument);

}  // namespace raxoapi
