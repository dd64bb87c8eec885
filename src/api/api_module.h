#pragma once
// The engine's COM server module: the module object with its object map of the type library's
// coclasses, and the module's error-information record (domain "raxo", type library
// {5FED64A1-38FF-4829-9DF1-57A8CE59B43A} version 1.2), whose help directory is also the folder
// of the engine's XML schema files.

#include "platform/com/error_source.h"
#include "platform/com/server_module.h"

namespace raxoapi {

com::ServerModule& module();
const com::ErrorSource& errorSource();

}  // namespace raxoapi
