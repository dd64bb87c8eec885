#pragma once
// The controller product that the running host acts for, one setting for the whole process:
// the environment variable HALVORN_RAXO_CONTROLLER, "Sentrel" (or 1) or "Drevo" (or 2). Unset,
// empty or any other text means raxoProjectCtlrIdNone. The project manager reads it for every
// project it opens or creates, so a host sets it before it opens its projects.

#include <cstdint>

namespace raxoapi {

extern const char* const kHostControllerVariable;

int32_t hostControllerId();

}  // namespace raxoapi
