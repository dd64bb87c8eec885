#pragma once
// The folder of the engine's XML schema files: "schemas" in the help directory registered for
// the type library (the one the COM readers validate against).

#include "pal/file_path.h"

namespace raxoapi {

PAL::FilePath schemaFolder();

}  // namespace raxoapi
